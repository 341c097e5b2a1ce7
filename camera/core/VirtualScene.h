#pragma once

#include <QImage>
#include <cstdint>

namespace lumivo::camera {

// What the virtual camera's optics and settings do to the synthetic specimen.
struct TSceneParams {
    bool Macro = false;          // macro scene (plant tissue, full frame) instead of a slide in the eyepiece circle
    double Magnification = 1.0;  // 1 = the widest field of view
    double Blur = 0.0;           // defocus: 0 sharp, 1 strongly blurred
    double Gain = 1.0;           // exposure: 1 = correct
    double CastR = 1.0, CastG = 1.0, CastB = 1.0; // white-balance multipliers
    int Noise = 0;               // grain amplitude in levels
    bool Flash = false;
    std::uint32_t Seed = 1;      // varies the grain from frame to frame
};

// Renders the specimen as a Format_BGR888 picture. Costs a few nanoseconds per pixel: the cell
// structure is computed on a coarse grid and interpolated, the fine grain comes from a tile.
QImage RenderScene(const TSceneParams& params, int width, int height);

} // namespace lumivo::camera
