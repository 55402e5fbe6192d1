#pragma once

#include <functional>

class ProviderWatcher;
class QWidget;

// Runs refresh once on the next pass after each theme switch and after each
// change of the translation tables (not at once: the page has just built
// itself). For pages that build their look and texts in one place.
void followThemeAndLanguage(QWidget *page, ProviderWatcher &watcher, std::function<void()> refresh);
