// Device metrics and start-up state: the globals every layout uses. Computed once by VexelUtil::Init
// (GetDimensions, InitSizes); the host's jniInit sets AndroidSDK and DeviceSize before launch.
#pragma once

#include <ctime>

// --- window, in pixels as the director reports it
extern float Width, Height;
extern float DimensionSmall, DimensionBig;
extern bool IsPortrait;

// --- host facts (set by jniInit)
extern float DeviceSize;  // screen diagonal in inches
extern int AndroidSDK;    // platform API level

// --- layout units
extern float SizeAdjust;    // 1.3 / 1.15 / 1.0 by DeviceSize
extern float MyScaleFull;   // DimensionSmall / 1536
extern float MyScale;       // MyScaleFull / SizeAdjust: the game screen's unit
extern float HeightStatus;  // reserved for the status bar at the top
extern float BorderBig, BorderMedium, BorderSmall;

// --- epoch of the game's second counter (1 January 2013, local time) and the end of Init
extern struct tm y2013;
extern bool HasInitialized;

// Reference screen side of one layout unit, and the DeviceSize thresholds of the size adjustment.
inline constexpr float MetricsReferenceSide = 1536.0f;
