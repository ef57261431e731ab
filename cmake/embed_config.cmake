# Writes every JSON file under CONFIG_DIR into OUT as a C++ table of texts, so
# that the configuration is part of the program and never read at run time.
file(GLOB_RECURSE files RELATIVE ${CONFIG_DIR} ${CONFIG_DIR}/*.json)
list(SORT files)
set(body "")
foreach(name IN LISTS files)
  file(READ ${CONFIG_DIR}/${name} text)
  string(FIND "${text}" ")qcfg\"" clash)
  if(NOT clash EQUAL -1)
    message(FATAL_ERROR "${name} contains the raw-string delimiter")
  endif()
  string(APPEND body "    {\"${name}\", R\"qcfg(${text})qcfg\"},\n")
endforeach()
file(WRITE ${OUT}.tmp
"// Generated from config/ at build time.\n#include \"core/config/embedded_config.h\"\n\nnamespace quarnel {\nnamespace {\nconst EmbeddedConfigFile files[] = {\n${body}};\n}  // namespace\n\nstd::span<const EmbeddedConfigFile> embedded_config_files() { return files; }\n\n}  // namespace quarnel\n")
file(COPY_FILE ${OUT}.tmp ${OUT} ONLY_IF_DIFFERENT)
file(REMOVE ${OUT}.tmp)
