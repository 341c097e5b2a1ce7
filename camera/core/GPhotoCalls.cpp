/*
 * Fills a call table with the real libgphoto2 functions, setting every field of TGPhotoCalls, and
 * adds a probe of the USB device node for the PortAccessible entry. Connect uses that probe only
 * after opening a camera has failed.
 */
#include "camera/core/GPhotoCalls.h"

#include <QFile>
#include <QRegularExpression>
#include <unistd.h>

namespace lumivo::camera {

namespace {

bool UsbNodeAccessible(const QString& port)
{
    // Only ports of the exact form usb: followed by two three-digit numbers are probed; any other
    // port counts as accessible.
    static const QRegularExpression usb(QStringLiteral("^usb:(\\d{3}),(\\d{3})$"));
    const QRegularExpressionMatch match = usb.match(port);
    if (!match.hasMatch())
        return true;
    // For example, usb:001,004 becomes /dev/bus/usb/001/004.
    const QByteArray node = QStringLiteral("/dev/bus/usb/%1/%2").arg(match.captured(1), match.captured(2)).toLocal8Bit();
    // A node that is not there cannot be judged; the open's own failure then stands.
    if (::access(node.constData(), F_OK) != 0)
        return true;
    // Opening the device needs both read and write access, so both are checked together.
    return ::access(node.constData(), R_OK | W_OK) == 0;
}

} // namespace

TGPhotoCalls SystemGPhotoCalls()
{
    TGPhotoCalls calls;
    calls.AbilitiesListLoad = gp_abilities_list_load;
    calls.PortInfoListLoad = gp_port_info_list_load;
    calls.Autodetect = gp_camera_autodetect;
    calls.AbilitiesListDetect = gp_abilities_list_detect;
    calls.CameraNew = gp_camera_new;
    calls.SetAbilities = gp_camera_set_abilities;
    calls.SetPortInfo = gp_camera_set_port_info;
    calls.Init = gp_camera_init;
    calls.Exit = gp_camera_exit;
    calls.Unref = gp_camera_unref;
    calls.Capture = gp_camera_capture;
    calls.WaitForEvent = gp_camera_wait_for_event;
    calls.ListFolders = gp_camera_folder_list_folders;
    calls.ListFiles = gp_camera_folder_list_files;
    calls.FileGetInfo = gp_camera_file_get_info;
    calls.FileGet = gp_camera_file_get;
    calls.FileDelete = gp_camera_file_delete;
    calls.FolderDeleteAll = gp_camera_folder_delete_all;
    calls.GetStorageInfo = gp_camera_get_storageinfo;
    calls.GetSingleConfig = gp_camera_get_single_config;
    calls.SetSingleConfig = gp_camera_set_single_config;
    calls.GetConfig = gp_camera_get_config;
    calls.SetConfig = gp_camera_set_config;
    calls.CapturePreview = gp_camera_capture_preview;
    calls.PortAccessible = UsbNodeAccessible;
    return calls;
}

} // namespace lumivo::camera
