/*
 * Declares the breakpoint tests and size calculations as static functions without state, so a
 * caller needs nothing but a width. The default arguments hold the usual panel and tile sizes.
 */
#pragma once

// The width rules every responsive screen uses (logical pixels).
class AppLayoutConstraints final
{
public:
    AppLayoutConstraints() = delete;

    static bool isCompact(double width);       // below 600
    static bool isMediumOrWider(double width); // from 900
    static bool isWide(double width);          // from 1200
    static double pagePadding(double width);   // 24, or 16 when compact
    // The window width less 32 below 600, then 70 percent within 320 to 560, and from 900 on 60
    // percent within 480 to 640.
    static double dialogWidthForWindow(double width);
    static double proportionalWidth(double width, double factor, double min, double max);
    // At least 1, even when a single tile is wider than the width.
    static int gridCrossAxisCount(double width, int maxCount = 4, double minTileWidth = 300);
    static double listSidePanelWidth(double width);
    static double toolSidePanelWidth(double width, double factor = 0.3, double min = 300, double max = 380);
    static bool canUseToolSidePanel(double width, double gap = 0, double maxSidePanelWidth = 380,
                                    double minSidePanelWidth = 300, double sidePanelWidthFactor = 0.3);
    static bool canUseAdaptiveSidePanel(double width, double gap = 0, double maxSidePanelWidth = 420,
                                        double minPrimaryWidth = 520, double minSidePanelWidth = 300,
                                        double sidePanelWidthFactor = 0.28);
};
