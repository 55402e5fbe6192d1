# The translation tables ship inside the library; I18nService reads them at
# run time from ":/assets/i18n/<tag>/".
file(GLOB core_i18n_tables CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/assets/i18n/*/*.json")
qt_add_resources(core_i18n core_i18n_tables
  PREFIX /
  BASE "${PROJECT_SOURCE_DIR}"
  FILES ${core_i18n_tables})
