#pragma once

#include "platform/core/Error.h"

#include <cstdint>

namespace lumivo::camera {

// A failed call into the camera library. The program never judges success from the integer results:
// every failure arrives as this exception.
class EZephError : public lumivo::Error {
public:
    using lumivo::Error::Error;
};

// Exposure record, 20 bytes: Mode 1 = manual (aperture and time as given), 2 = programmed with the
// metering of SetPropMetering; Aperture is the f-number times 10 over ApertureScale (always 10);
// ShutterTime in microseconds; Extra is passed back as read.
struct TExposureProp {
    std::int32_t Mode = 0;
    std::int32_t Aperture = 0;
    std::int32_t ApertureScale = 0;
    std::int32_t ShutterTime = 0;
    std::int32_t Extra = 0;
};
static_assert(sizeof(TExposureProp) == 20);

// Capture record, 32 bytes. Only Mode is interpreted (2 = the picture does not stay on the card);
// the other seven values are passed back exactly as read.
struct TCaptureProp {
    std::int32_t Mode = 0;
    std::int32_t Values[7] = {};
};
static_assert(sizeof(TCaptureProp) == 32);

// What the library reports while it transfers a picture: bytes received so far, then a second
// count that is passed on uninterpreted.
struct TTransferProgress {
    std::int32_t Received = 0;
    std::int32_t Other = 0;
};
static_assert(sizeof(TTransferProgress) == 8);

// Called by GetPicture while it transfers: an ignored integer, the progress record, the user data.
using TTransferCallback = std::int32_t (*)(std::int32_t, const TTransferProgress*, void* userData);

// The camera library: thirty functions in their fixed order. cam is the camera number (the program
// always passes 0). Integer results the program does not examine are still returned as the library
// gives them. Every function raises EZephError on failure.
class ZephLibrary {
public:
    virtual ~ZephLibrary() = default;

    virtual std::int32_t InitControl() = 0;
    virtual std::int32_t GetPropCameraCount() = 0;
    virtual std::int32_t Connect(std::int32_t cam) = 0;
    virtual std::int32_t DisConnect(std::int32_t cam) = 0;
    virtual std::int32_t Capture(std::int32_t cam, std::int32_t mode) = 0;
    virtual std::int32_t GetPropPicCount(std::int32_t cam) = 0;
    virtual std::int32_t GetRemainCount(std::int32_t cam) = 0;
    // Selects the picture (numbered from 1) that size, file name and transfer address.
    virtual std::int32_t SetPropCurrentPicture(std::int32_t cam, std::int32_t picture) = 0;
    virtual std::int32_t GetPropPicSize(std::int32_t cam) = 0;
    // NUL-terminated 8-bit text owned by the library, valid until the next call; copy it at once.
    virtual const char* GetPropFileName(std::int32_t cam) = 0;
    // Copies the current picture's bytes into buffer (size bytes), calling callback with userData.
    virtual std::int32_t GetPicture(std::int32_t cam, std::int32_t size, std::uint8_t* buffer,
                                    TTransferCallback callback, void* userData) = 0;
    virtual std::int32_t ErasePicture(std::int32_t cam) = 0;
    virtual std::int32_t EraseLast(std::int32_t cam) = 0;
    virtual std::int32_t EraseAll(std::int32_t cam) = 0;
    // 2 = live picture (monitor and video output) on, 1 = off.
    virtual std::int32_t SetLcdMode(std::int32_t cam, std::int32_t mode) = 0;
    virtual std::int32_t SetPropOpticalZoom(std::int32_t cam, std::int32_t position) = 0;
    virtual std::int32_t GetPropOpticalZoom(std::int32_t cam) = 0;
    // 1 = macro, 2 = automatic, 3 = manual.
    virtual std::int32_t SetPropFocusMode(std::int32_t cam, std::int32_t mode) = 0;
    // 1 = near end (0.2 m) to 240 = infinity.
    virtual std::int32_t SetPropFocusPosition(std::int32_t cam, std::int32_t position) = 0;
    // 0 = automatic, 1 = ISO 100, 2 = ISO 200, 3 = ISO 400.
    virtual std::int32_t SetPropIsoSpeed(std::int32_t cam, std::int32_t code) = 0;
    // 5 = digital ESP, 3 = spot.
    virtual std::int32_t SetPropMetering(std::int32_t cam, std::int32_t code) = 0;
    // Tenths of a stop.
    virtual std::int32_t SetPropExpoBias(std::int32_t cam, std::int32_t value) = 0;
    // 0 = automatic, 255 = overcast, other codes per model.
    virtual std::int32_t SetPropWhiteBalance(std::int32_t cam, std::int32_t code) = 0;
    // Quality code of the model; 1 is also used for a test shot.
    virtual std::int32_t SetPropResolution(std::int32_t cam, std::int32_t code) = 0;
    // 0 = automatic, 1 = fill-in, 2 = off, 3 = red-eye reduction.
    virtual std::int32_t SetPropFlash(std::int32_t cam, std::int32_t mode) = 0;
    virtual std::int32_t GetPropFlash(std::int32_t cam) = 0;
    virtual std::int32_t GetExposureProp(std::int32_t cam, TExposureProp* prop) = 0;
    virtual std::int32_t SetExposureProp(std::int32_t cam, const TExposureProp* prop) = 0;
    virtual std::int32_t GetCaptureProp(std::int32_t cam, TCaptureProp* prop) = 0;
    virtual std::int32_t SetCaptureProp(std::int32_t cam, const TCaptureProp* prop) = 0;
};

} // namespace lumivo::camera
