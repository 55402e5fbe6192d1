#pragma once

#include <functional>

class ProviderWatcher;
class QWidget;

// Runs refresh once on the next pass after each theme switch and after each
// change of the translation tables (not at once: the page has just built
// itself). For pages that build their look and texts in one place. With
// recolour, a theme switch runs that instead: a page whose children keep
// their role colours through the switch need not build them again.
void followThemeAndLanguage(QWidget *page, ProviderWatcher &watcher, std::function<void()> refresh,
                            std::function<void()> recolour = {});
