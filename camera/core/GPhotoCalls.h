#pragma once

#include <QString>
#include <functional>
#include <gphoto2/gphoto2.h>

namespace lumivo::camera {

// The libgphoto2 calls that reach a camera or load drivers, as a table, so tests can put a scripted camera in
// their place. Lists, files, widgets and the context are libgphoto2's own in-memory objects and are used
// directly. Every entry has the signature and result codes of the libgphoto2 function it stands for.
struct TGPhotoCalls {
    std::function<int(CameraAbilitiesList*, GPContext*)> AbilitiesListLoad;
    std::function<int(GPPortInfoList*)> PortInfoListLoad;
    std::function<int(CameraList*, GPContext*)> Autodetect;
    // Detection on the ports of the given list only (a port named by the user included).
    std::function<int(CameraAbilitiesList*, GPPortInfoList*, CameraList*, GPContext*)> AbilitiesListDetect;
    std::function<int(Camera**)> CameraNew;
    std::function<int(Camera*, CameraAbilities)> SetAbilities;
    std::function<int(Camera*, GPPortInfo)> SetPortInfo;
    std::function<int(Camera*, GPContext*)> Init;
    std::function<int(Camera*, GPContext*)> Exit;
    std::function<int(Camera*)> Unref;
    std::function<int(Camera*, CameraCaptureType, CameraFilePath*, GPContext*)> Capture;
    // On success *data is malloc'ed by the callee (a CameraFilePath for file and folder events, text for
    // unknown events) and freed by the caller.
    std::function<int(Camera*, int timeoutMs, CameraEventType*, void** data, GPContext*)> WaitForEvent;
    std::function<int(Camera*, const char* folder, CameraList*, GPContext*)> ListFolders;
    std::function<int(Camera*, const char* folder, CameraList*, GPContext*)> ListFiles;
    std::function<int(Camera*, const char* folder, const char* name, CameraFileInfo*, GPContext*)> FileGetInfo;
    std::function<int(Camera*, const char* folder, const char* name, CameraFileType, CameraFile*, GPContext*)> FileGet;
    std::function<int(Camera*, const char* folder, const char* name, GPContext*)> FileDelete;
    std::function<int(Camera*, const char* folder, GPContext*)> FolderDeleteAll;
    // On success the array is malloc'ed by the callee and freed by the caller.
    std::function<int(Camera*, CameraStorageInformation**, int*, GPContext*)> GetStorageInfo;
    std::function<int(Camera*, const char* name, CameraWidget**, GPContext*)> GetSingleConfig;
    std::function<int(Camera*, const char* name, CameraWidget*, GPContext*)> SetSingleConfig;
    std::function<int(Camera*, CameraWidget**, GPContext*)> GetConfig;
    std::function<int(Camera*, CameraWidget*, GPContext*)> SetConfig;
    std::function<int(Camera*, CameraFile*, GPContext*)> CapturePreview;
    // Whether this user may open the device behind a port ("usb:BBB,DDD"); true for other ports.
    std::function<bool(const QString& port)> PortAccessible;
};

// The table of the real library.
TGPhotoCalls SystemGPhotoCalls();

} // namespace lumivo::camera
