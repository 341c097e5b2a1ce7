/*
 * Wraps a ZephLibrary so the rest of the program calls the camera without passing a camera number:
 * every call forwards Camera (0). Property setters and the record getters and setters run through
 * Guarded, which replaces any exception with one lumivo::Error. DownloadPicture makes the library
 * calls in the order they depend on: count, select, size, transfer with progress through the
 * static TransferCallback, then file name. Only after all of them succeed does it replace
 * PictureData and CameraFileName.
 */
#include "camera/core/ZephDLL.h"

#include <cstring>

namespace lumivo::camera {

TZephDLL::TZephDLL(std::unique_ptr<ZephLibrary> library) : m_library(std::move(library))
{
    if (!m_library)
        throw EZephError("Camera library not available");
    // Opened here so PictureData can be read, as empty, even before the first download.
    PictureData.open(QIODevice::ReadWrite);
    m_library->InitControl();
}

TZephDLL::~TZephDLL() = default;

template <typename F> void TZephDLL::Guarded(F&& call)
{
    try {
        call();
    } catch (...) {
        // The original exception and its message are dropped. The thrown type is the base
        // lumivo::Error, so a handler that catches only EZephError does not see these failures.
        throw lumivo::Error("Error setting property");
    }
}

int TZephDLL::InitControl() { return m_library->InitControl(); }
int TZephDLL::GetCameraCount() { return m_library->GetPropCameraCount(); }
void TZephDLL::Connect() { m_library->Connect(Camera); }
void TZephDLL::DisConnect() { m_library->DisConnect(Camera); }
void TZephDLL::Capture(int mode) { m_library->Capture(Camera, mode); }
void TZephDLL::EraseAll() { m_library->EraseAll(Camera); }
void TZephDLL::EraseLast() { m_library->EraseLast(Camera); }
void TZephDLL::ErasePicture() { m_library->ErasePicture(Camera); }
int TZephDLL::GetPropPicCount() { return m_library->GetPropPicCount(Camera); }
int TZephDLL::GetRemainCount() { return m_library->GetRemainCount(Camera); }
int TZephDLL::GetPropOpticalZoom() { return m_library->GetPropOpticalZoom(Camera); }
int TZephDLL::GetPropFlash() { return m_library->GetPropFlash(Camera); }
int TZephDLL::GetPropPicSize() { return m_library->GetPropPicSize(Camera); }

QByteArray TZephDLL::GetPropFileName()
{
    const char* name = m_library->GetPropFileName(Camera);
    return name ? QByteArray(name) : QByteArray();
}

void TZephDLL::SetPropCurrentPicture(int picture) { Guarded([&] { m_library->SetPropCurrentPicture(Camera, picture); }); }
void TZephDLL::SetPropOpticalZoom(int position) { Guarded([&] { m_library->SetPropOpticalZoom(Camera, position); }); }
void TZephDLL::SetPropFocusMode(int mode) { Guarded([&] { m_library->SetPropFocusMode(Camera, mode); }); }
void TZephDLL::SetPropFlash(int mode) { Guarded([&] { m_library->SetPropFlash(Camera, mode); }); }
void TZephDLL::SetPropResolution(int code) { Guarded([&] { m_library->SetPropResolution(Camera, code); }); }
void TZephDLL::SetPropWhiteBalance(int code) { Guarded([&] { m_library->SetPropWhiteBalance(Camera, code); }); }
void TZephDLL::SetPropExpoBias(int value) { Guarded([&] { m_library->SetPropExpoBias(Camera, value); }); }
void TZephDLL::SetPropMetering(int code) { Guarded([&] { m_library->SetPropMetering(Camera, code); }); }
void TZephDLL::SetPropIsoSpeed(int code) { Guarded([&] { m_library->SetPropIsoSpeed(Camera, code); }); }
void TZephDLL::SetPropFocusPosition(int position) { Guarded([&] { m_library->SetPropFocusPosition(Camera, position); }); }
void TZephDLL::SetLcdMode(int mode) { Guarded([&] { m_library->SetLcdMode(Camera, mode); }); }

// The records go through a copy of the wrapper's own, so the caller's record changes only on success.
void TZephDLL::GetExposureProp(TExposureProp& prop)
{
    TExposureProp own = prop;
    Guarded([&] { m_library->GetExposureProp(Camera, &own); });
    prop = own;
}

void TZephDLL::SetExposureProp(const TExposureProp& prop)
{
    // The library receives a pointer to this local copy, never to the caller's record.
    TExposureProp own = prop;
    Guarded([&] { m_library->SetExposureProp(Camera, &own); });
}

void TZephDLL::GetCaptureProp(TCaptureProp& prop)
{
    TCaptureProp own = prop;
    Guarded([&] { m_library->GetCaptureProp(Camera, &own); });
    prop = own;
}

void TZephDLL::SetCaptureProp(const TCaptureProp& prop)
{
    TCaptureProp own = prop;
    Guarded([&] { m_library->SetCaptureProp(Camera, &own); });
}

int TZephDLL::ChoosePicture(int number, int count)
{
    // Example with 5 pictures on the card: -1 gives 5, 7 gives 5 and 3 gives 3; 0 and other
    // negative numbers pass through unchanged.
    return (number == -1 || number > count) ? count : number;
}

void TZephDLL::DownloadPicture(int number)
{
    const int count = GetPropPicCount();
    // Selecting first matters, because the size, file name and transfer that follow all refer to
    // the current picture. A failure here surfaces as "Error setting property".
    SetPropCurrentPicture(ChoosePicture(number, count));
    const int size = GetPropPicSize();
    // A size the library should never report: refuse it rather than allocate from it.
    if (size < 0)
        throw EZephError("Invalid picture size");
    // The bytes land in this local buffer; PictureData is touched only after GetPicture and
    // GetPropFileName have returned.
    QByteArray buffer(size, '\0');
    // this travels as userData so the static TransferCallback can reach OnProgress.
    m_library->GetPicture(Camera, size, reinterpret_cast<std::uint8_t*>(buffer.data()), &TransferCallback, this);
    QByteArray fileName = GetPropFileName();

    CameraFileName = fileName;
    // Closed before setData and reopened afterwards, then rewound, so readers start at the new
    // picture's first byte.
    PictureData.close();
    PictureData.setData(buffer);
    PictureData.open(QIODevice::ReadWrite);
    PictureData.seek(0);
}

std::int32_t TZephDLL::TransferCallback(std::int32_t, const TTransferProgress* progress, void* userData)
{
    // Without a progress record nothing is reported, and 0 goes back to the library.
    if (!progress)
        return 0;
    const TTransferProgress values = *progress;
    auto* self = static_cast<TZephDLL*>(userData);
    if (self && self->OnProgress)
        self->OnProgress(nullptr, values.Received, values.Other);
    // The second count is handed back to the library as the callback's result.
    return values.Other;
}

} // namespace lumivo::camera
