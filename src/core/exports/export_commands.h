#pragma once

namespace quarnel {

class Dispatcher;

// native_export_text, native_export_rekordbox_xml, native_open_export_folder.
void bind_export_commands(Dispatcher& dispatcher);

}  // namespace quarnel
