/*
 * Carries the PowerShell program that types the query into rekordbox's search field. It finds the
 * running process that has a main window, brings it to the front, then opens the provider's track
 * search or, for the collection, sends Alt+F. Next it looks for the field, first the focused
 * element and then the best scored edit box, trying again for about 2.2 seconds because the window
 * needs time to react. Finally it writes the query and prints its "OK:" line only once the text
 * reads back from a field. Failures are thrown, which gives rekordbox_search_handoff a nonzero
 * exit code and a message.
 */
#include "core/handoff/rekordbox_handoff.h"

namespace quarnel {

namespace {

// Drives rekordbox's own search field through UI Automation; the texts arrive only
// through the two environment variables.
constexpr std::string_view kScript = R"PS(
$ErrorActionPreference = 'Stop'
$query = [string]$env:VEXMORA_REKORDBOX_QUERY
$provider = ([string]$env:VEXMORA_REKORDBOX_PROVIDER).Trim().ToLowerInvariant()
if ([string]::IsNullOrWhiteSpace($query)) { throw 'Recherche vide.' }

$process = Get-Process | Where-Object { $_.ProcessName -ieq 'rekordbox' -and $_.MainWindowHandle -ne [IntPtr]::Zero } | Select-Object -First 1
if (-not $process) { throw 'Rekordbox n est pas ouvert.' }
$shell = New-Object -ComObject WScript.Shell
if (-not $shell.AppActivate($process.Id)) { throw 'Impossible de mettre Rekordbox au premier plan.' }
Start-Sleep -Milliseconds 180

Add-Type -AssemblyName UIAutomationClient
Add-Type -AssemblyName UIAutomationTypes
Add-Type -AssemblyName System.Windows.Forms
$automation = [System.Windows.Automation.AutomationElement]
$window = $automation::FromHandle($process.MainWindowHandle)
if (-not $window) { throw 'Fenetre Rekordbox inaccessible via UI Automation.' }
$rekordboxId = $process.Id

function Test-VmOwn($element) {
  try { return $element.Current.ProcessId -eq $rekordboxId } catch { return $false }
}

function Find-VmNamed($scope, [string]$pattern) {
  $all = $scope.FindAll([System.Windows.Automation.TreeScope]::Descendants, [System.Windows.Automation.Condition]::TrueCondition)
  foreach ($element in $all) {
    try {
      if ((Test-VmOwn $element) -and $element.Current.IsEnabled -and ([string]$element.Current.Name).Trim() -match $pattern) { return $element }
    } catch { }
  }
  return $null
}

function Get-VmPattern($element, $pattern) {
  $found = $null
  try { if ($element.TryGetCurrentPattern($pattern, [ref]$found)) { return $found } } catch { }
  return $null
}

function Get-VmWritablePattern($element) {
  $value = Get-VmPattern $element ([System.Windows.Automation.ValuePattern]::Pattern)
  if ($value -and -not $value.Current.IsReadOnly) { return @{ Kind = 'VALUE'; Pattern = $value } }
  $legacy = Get-VmPattern $element ([System.Windows.Automation.LegacyIAccessiblePattern]::Pattern)
  if ($legacy) { return @{ Kind = 'LEGACY'; Pattern = $legacy } }
  return $null
}

function Invoke-VmElement($element) {
  $select = Get-VmPattern $element ([System.Windows.Automation.SelectionItemPattern]::Pattern)
  if ($select) { try { $select.Select(); return $true } catch { } }
  $invoke = Get-VmPattern $element ([System.Windows.Automation.InvokePattern]::Pattern)
  if ($invoke) { try { $invoke.Invoke(); return $true } catch { } }
  $legacy = Get-VmPattern $element ([System.Windows.Automation.LegacyIAccessiblePattern]::Pattern)
  if ($legacy) { try { $legacy.DoDefaultAction(); return $true } catch { } }
  try {
    $element.SetFocus()
    Start-Sleep -Milliseconds 50
    [System.Windows.Forms.SendKeys]::SendWait('{ENTER}')
    return $true
  } catch { }
  return $false
}

function Expand-VmElement($element) {
  $expand = Get-VmPattern $element ([System.Windows.Automation.ExpandCollapsePattern]::Pattern)
  if ($expand -and $expand.Current.ExpandCollapseState -eq [System.Windows.Automation.ExpandCollapseState]::Collapsed) {
    try { $expand.Expand() } catch { }
  }
}

function Get-VmDescription($element) {
  return (@($element.Current.Name, $element.Current.AutomationId, $element.Current.ClassName) -join ' ')
}

function Test-VmSearchElement($element, [bool]$providerSpecific) {
  if (-not $element) { return $false }
  try {
    if (-not (Test-VmOwn $element) -or -not $element.Current.IsEnabled -or $element.Current.IsOffscreen) { return $false }
    $description = Get-VmDescription $element
    $looksSearch = $description -match '(?i)search|recherche|filter|filtre|track'
    $genericList = $description -match '(?i)search within this track list|dans cette liste|track list'
    $focused = $element.Current.HasKeyboardFocus
    if ($providerSpecific -and $genericList -and -not $focused) { return $false }
    if ($element.Current.ControlType -eq [System.Windows.Automation.ControlType]::Edit) {
      if (-not $providerSpecific) { return $true }
      return ($looksSearch -or $focused)
    }
    if ($looksSearch -and (Get-VmWritablePattern $element)) { return $true }
  } catch { }
  return $false
}

function Find-VmSearchTarget([bool]$providerSpecific) {
  $focused = $automation::FocusedElement
  if (Test-VmSearchElement $focused $providerSpecific) { return $focused }
  $edits = $window.FindAll([System.Windows.Automation.TreeScope]::Descendants,
    (New-Object System.Windows.Automation.PropertyCondition([System.Windows.Automation.AutomationElement]::ControlTypeProperty, [System.Windows.Automation.ControlType]::Edit)))
  $best = $null
  $bestScore = [int]::MinValue
  foreach ($element in $edits) {
    try {
      if (-not (Test-VmOwn $element) -or -not $element.Current.IsEnabled -or $element.Current.IsOffscreen) { continue }
      $box = $element.Current.BoundingRectangle
      if ($box.Width -lt 70 -or $box.Height -lt 12) { continue }
      $description = Get-VmDescription $element
      $score = 0
      if ($element.Current.HasKeyboardFocus) { $score += 800 }
      if ($description -match '(?i)search\s*tracks?|track\s*search|rechercher.*morceaux') { $score += 700 }
      elseif ($description -match '(?i)search|recherche') { $score += 320 }
      if ($description -match '(?i)filter|filtre') { $score += 80 }
      if ($providerSpecific -and $description -match '(?i)search within this track list|dans cette liste|track list') { $score -= 900 }
      if ($box.Width -ge 140) { $score += 25 }
      if (Get-VmWritablePattern $element) { $score += 80 }
      if ($score -gt $bestScore) { $best = $element; $bestScore = $score }
    } catch { }
  }
  $threshold = if ($providerSpecific) { 80 } else { 40 }
  if ($best -and $bestScore -ge $threshold) { return $best }
  return $null
}

function Test-VmWritten($element) {
  $wanted = $query.Trim()
  $value = Get-VmPattern $element ([System.Windows.Automation.ValuePattern]::Pattern)
  if ($value) { try { if (([string]$value.Current.Value).Trim() -eq $wanted) { return $true } } catch { } }
  $legacy = Get-VmPattern $element ([System.Windows.Automation.LegacyIAccessiblePattern]::Pattern)
  if ($legacy) { try { if (([string]$legacy.Current.Value).Trim() -eq $wanted) { return $true } } catch { } }
  try { if (([string]$element.Current.Name).Trim() -eq $wanted) { return $true } } catch { }
  return $false
}

function Open-VmProviderSearch([string]$key) {
  $patterns = @{
    'tidal' = '(?i)^tidal$'; 'spotify' = '(?i)^spotify$'; 'beatport' = '(?i)^beatport(?: streaming)?$';
    'soundcloud' = '(?i)^soundcloud$'; 'beatsource' = '(?i)^beatsource(?: streaming)?$'; 'applemusic' = '(?i)^apple\s*music$'
  }
  if (-not $patterns.ContainsKey($key)) { return $false }
  $branch = Find-VmNamed $window $patterns[$key]
  if (-not $branch) { throw "Branche $key introuvable dans Rekordbox. Verifie que le service est connecte et visible dans Media Browser." }
  Expand-VmElement $branch
  Start-Sleep -Milliseconds 180
  $entryPattern = '(?i)^(search\s*tracks?|track\s*search|rechercher\s+(?:les\s+|des\s+)?morceaux|recherche\s+(?:de\s+)?morceaux)$'
  $entry = Find-VmNamed $branch $entryPattern
  if (-not $entry) { $entry = Find-VmNamed $window $entryPattern }
  if (-not $entry) { throw "Recherche $key introuvable. Ouvre $key > Search Tracks dans Rekordbox puis reessaie." }
  if (-not (Invoke-VmElement $entry)) { throw "Impossible d ouvrir $key > Search Tracks." }
  Start-Sleep -Milliseconds 420
  return $true
}

$providerMode = $false
if ($provider -and $provider -ne 'streaming') { $providerMode = Open-VmProviderSearch $provider }
if (-not $providerMode) {
  [System.Windows.Forms.SendKeys]::SendWait('%f')
  Start-Sleep -Milliseconds 180
}

$target = Find-VmSearchTarget $providerMode
$started = [DateTime]::UtcNow
while (-not $target -and ([DateTime]::UtcNow - $started).TotalMilliseconds -lt 2200) {
  Start-Sleep -Milliseconds 120
  $target = Find-VmSearchTarget $providerMode
}
if (-not $target -and $providerMode) {
  for ($i = 0; $i -lt 6 -and -not $target; $i++) {
    [System.Windows.Forms.SendKeys]::SendWait('{TAB}')
    Start-Sleep -Milliseconds 90
    $focused = $automation::FocusedElement
    if (Test-VmSearchElement $focused $true) { $target = $focused }
  }
}
if (-not $target) {
  if ($providerMode) { throw "Champ de recherche $provider introuvable apres ouverture de Search Tracks." }
  throw 'Champ de recherche Rekordbox introuvable apres Alt+F.'
}

try { $target.SetFocus() } catch { }
Start-Sleep -Milliseconds 90
$method = ''
$writable = Get-VmWritablePattern $target
if ($writable) {
  try {
    if ($writable.Kind -eq 'VALUE') { $writable.Pattern.SetValue($query); $method = 'UIA_VALUE' }
    else { $writable.Pattern.SetValue($query); $method = 'UIA_LEGACY' }
    Start-Sleep -Milliseconds 160
  } catch { $method = '' }
}

$confirmed = Test-VmWritten $target
if (-not $confirmed) {
  [System.Windows.Forms.Clipboard]::SetText($query)
  try { $target.SetFocus() } catch { }
  Start-Sleep -Milliseconds 70
  [System.Windows.Forms.SendKeys]::SendWait('^a')
  Start-Sleep -Milliseconds 60
  [System.Windows.Forms.SendKeys]::SendWait('^v')
  $method = 'CLIPBOARD'
  Start-Sleep -Milliseconds 260
  $confirmed = Test-VmWritten $target
  if (-not $confirmed) {
    $focused = $automation::FocusedElement
    if ($focused -and (Test-VmOwn $focused)) { $confirmed = Test-VmWritten $focused }
  }
}
if (-not $confirmed) {
  if ($providerMode) { throw "Le champ de recherche $provider a ete trouve, mais Quarnel n a pas pu confirmer l ecriture du titre." }
  throw 'Le champ de recherche Rekordbox a ete trouve, mais Quarnel n a pas pu confirmer l ecriture du titre.'
}
$mode = if ($providerMode) { $provider } else { 'collection' }
[Console]::Out.WriteLine("OK:${mode}:${method}")
)PS";

}  // namespace

// The view points at a literal, so it stays valid for the whole run. The script's output must
// begin with "OK:", so nothing else may be printed before that line. Edit boxes compete by score:
// with a provider, a writable unfocused box 200 wide named "Search Tracks" gets 700 + 25 + 80 =
// 805 and passes the threshold of 80, while "Search within this track list" gets 320 - 900 + 25 +
// 80 = -475 and is passed over. For the collection the 900 is not taken off, so that box gets 425
// against a threshold of 40.
std::string_view rekordbox_search_script() { return kScript; }

}  // namespace quarnel
