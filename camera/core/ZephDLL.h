#pragma once

#include "camera/core/ZephLibrary.h"

#include <QBuffer>
#include <QByteArray>
#include <functional>
#include <memory>

namespace lumivo::camera {

// The one way into the camera library. Supplies the camera number, keeps the bytes and the camera's
// file name of the last downloaded picture, forwards transfer progress, and turns failures of the
// property setters into one error, "Error setting property".
class TZephDLL {
public:
    // sender (always null), bytes received so far, the library's second count.
    using TProgressEvent = std::function<void(void* sender, int received, int other)>;

    // Takes the library and calls its InitControl; a failure there propagates.
    explicit TZephDLL(std::unique_ptr<ZephLibrary> library);
    ~TZephDLL();
    TZephDLL(const TZephDLL&) = delete;
    TZephDLL& operator=(const TZephDLL&) = delete;

    // Always 0: the program addresses the first camera only.
    const std::int32_t Camera = 0;
    // Complete file bytes of the last downloaded picture, positioned at 0 after each download.
    QBuffer PictureData;
    // The camera's file name of the last downloaded picture, as the library reports it.
    QByteArray CameraFileName;
    TProgressEvent OnProgress;

    ZephLibrary& Library() { return *m_library; }

    int InitControl();
    int GetCameraCount();
    void Connect();
    void DisConnect();
    void Capture(int mode);
    void EraseAll();
    void EraseLast();
    void ErasePicture();
    int GetPropPicCount();
    int GetRemainCount();
    int GetPropOpticalZoom();
    int GetPropFlash();
    int GetPropPicSize();
    QByteArray GetPropFileName();

    // Guarded: any failure of the library becomes "Error setting property".
    void SetPropCurrentPicture(int picture);
    void SetPropOpticalZoom(int position);
    void SetPropFocusMode(int mode);
    void SetPropFlash(int mode);
    void SetPropResolution(int code);
    void SetPropWhiteBalance(int code);
    void SetPropExpoBias(int value);
    void SetPropMetering(int code);
    void SetPropIsoSpeed(int code);
    void SetPropFocusPosition(int position);
    void SetLcdMode(int mode);
    void GetExposureProp(TExposureProp& prop);
    void SetExposureProp(const TExposureProp& prop);
    void GetCaptureProp(TCaptureProp& prop);
    void SetCaptureProp(const TCaptureProp& prop);

    // Fetches a picture into PictureData and CameraFileName: -1, or a number beyond the count, means
    // the newest. On failure both keep what they held before.
    void DownloadPicture(int number);

    // The picture DownloadPicture fetches for a number when the card holds count pictures.
    static int ChoosePicture(int number, int count);

private:
    static std::int32_t TransferCallback(std::int32_t, const TTransferProgress* progress, void* userData);
    template <typename F> void Guarded(F&& call);

    std::unique_ptr<ZephLibrary> m_library;
};

} // namespace lumivo::camera
