// A run of the tracker that saves a picture of every screen and dialog, then ends.
#pragma once

#include <QString>

namespace sonimox {

struct AppContext;

// Starts the tracker without touching the user's settings, visits the splash, the five screens,
// the preferences and the about box, saves each as DIR/<name>.png and ends. Returns 0 when every
// picture was saved.
int RunScreenshotTour(AppContext& ctx, const QString& dir);

}  // namespace sonimox
