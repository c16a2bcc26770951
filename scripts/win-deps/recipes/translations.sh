# The translations step of scripts/windows-deps (sourced by it): builds into $prefix ($qt_prefix or
# $deps_prefix) from $build, a fresh folder.

# Qt's own texts (its dialogs' buttons) in the languages Qt has them in; Qt looks for them in
# translations\ beside the folder of its DLLs.
build_translations() {
  mkdir -p "$prefix/translations"
  cp /usr/share/qt6/translations/qtbase_*.qm "$prefix/translations/"
}
