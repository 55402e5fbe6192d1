#pragma once

#include <QtWidgets/QWidget>

class ProviderContainer;

// The system, CPU, memory and disk sections of the environment screen, each
// a page of its own (the router also opens them alone).
QWidget *createOsEnvPage(ProviderContainer &container, QWidget *parent = nullptr);
QWidget *createCpuEnvPage(ProviderContainer &container, QWidget *parent = nullptr);
QWidget *createMemoryEnvPage(ProviderContainer &container, QWidget *parent = nullptr);
QWidget *createDiskEnvPage(ProviderContainer &container, QWidget *parent = nullptr);
