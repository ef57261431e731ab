// The title and subtitle of the page heading. The router writes its row as
// soon as a page is shown; the pages redrawn by the newer screens then get
// their lasting row from the page-change rule, right after.

const ROUTER_TITLES = {
  home: ['Accueil', 'Ta collection, tes idées, ton prochain set.'],
  library: ['Bibliothèque', 'Retrouve tes titres, leurs sources et tes notes DJ.'],
  live: ['LIVE · Rekordbox', 'Le morceau confirmé par Rekordbox guide les suggestions ; connexion Serato automatique non disponible ici.'],
  zove: ['Zove', 'Recherche, Scout, packs et liste d’envies au même endroit.'],
  generator: ['Créer un set Pro DJ', 'Définis ta direction musicale. Le moteur construit l’ordre, les transitions et la progression.'],
  set: ['Ajuster mon set', 'Écoute, verrouille tes incontournables et affine l’ordre.'],
  saved: ['Mes sets', 'Retrouve tes sets et prépare ta prochaine soirée.'],
  prep: ['Préparation', 'Garde sous les yeux le déroulé du set et tes titres de secours.'],
  diag: ['Diagnostic', 'Vérifie le fonctionnement de l’application et son stockage.'],
  settings: ['Réglages', 'Sauvegardes, transferts et diagnostic.'],
  manual: ['Manuel d’utilisation', 'Toutes les fonctions de Quarnel, expliquées et illustrées.'],
  discover: ['Découvertes', 'Explore tes plateformes et redécouvre ta collection.'],
  lab: ['Préécoute / Mashup', 'Compare des sources audio disponibles, sans synchronisation automatique.'],
};

const PAGE_CHANGE_TITLES = {
  home: ['Dashboard', 'Vue globale de ta bibliothèque, tes sets et ton LIVE.'],
  library: ['Bibliothèque', 'Pochettes, profils audio, filtres et préparation de ta collection.'],
  live: ['LIVE Bridge', 'Cockpit, Coach et trois chronos pendant le mix.'],
  zove: ['Zove Clan', 'Découverte, Scout, wishlist et recherche directe.'],
  settings41: ['Réglages', 'Interface, affichage, sauvegarde et configuration Quarnel.'],
};

function writePageTitle([title, subtitle]) {
  writeText(byId('workspaceTitle'), title);
  writeText(byId('workspaceSubtitle'), subtitle);
}

function routerTitle(id) {
  return ROUTER_TITLES[id] || ROUTER_TITLES.home;
}

function activePageId() {
  const active = pageSections().find((el) => el.classList.contains('active'));
  return active ? active.id : 'home';
}

// Pages without a row here, the generator among them, keep the router's title.
// Also called after a navigation from a settings shortcut button, with its page.
function applyPageChangeTitle(id) {
  const row = PAGE_CHANGE_TITLES[id || activePageId()];
  if (row) writePageTitle(row);
}

function watchPageClasses() {
  const wrap = document.querySelector('.wrap');
  if (!wrap || typeof MutationObserver === 'undefined') return;
  const isPage = (node) => node.parentElement === wrap && node.classList.contains('section');
  new MutationObserver((records) => {
    if (records.some((record) => isPage(record.target))) applyPageChangeTitle();
  }).observe(wrap, { subtree: true, attributes: true, attributeFilter: ['class'] });
  applyPageChangeTitle();
}

// Showing the page already shown changes no class: the rule is asked too.
onCore('navigated', (id) => {
  writePageTitle(routerTitle(id));
  queueMicrotask(() => applyPageChangeTitle());
});
onCore('bind', watchPageClasses);
