/*
 * Stands in for libgphoto2 in tests: Table() returns a TGPhotoCalls whose lambdas read and change
 * the public fields of one TScriptedCamera, so a test scripts the card, settings, storage,
 * captures, events and failures before or between calls. Every call first goes through Enter,
 * which appends it to Calls and decides from Failures whether it fails; only after that does the
 * call act on the script. Settings cross as real libgphoto2 widgets: Build turns a TFakeWidget
 * into one, and Store writes a changed widget back and logs the new value. Captured pictures land
 * on Card, so listing, file info, download and delete then see them.
 */
#pragma once

// A scripted camera behind the table of libgphoto2 calls: a card of folders and files, settings as real
// libgphoto2 widgets, storage figures, capture results and events, failures of any call, and a record of
// the calls that reached it.
#include "camera/core/GPhotoCalls.h"

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QStringList>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <optional>
#include <vector>

namespace lumivo::camera::test {

// One setting as the fake holds it, keyed by Name when Build and Store convert it to and from a
// libgphoto2 widget. Choices matter only for radio and menu, where Store rejects any value outside
// them; Low, High and Step matter only for a range.
struct TFakeWidget {
    QByteArray Name;
    CameraWidgetType Type = GP_WIDGET_RADIO;
    QStringList Choices;
    QString Value;      // radio, menu, text; range and toggle as a number
    // A read-only setting is still handed out, but Store refuses a changed value for it with
    // GP_ERROR_NOT_SUPPORTED.
    bool ReadOnly = false;
    float Low = 0, High = 0, Step = 1;
};

// One event for WaitForEvent; Folder and Name are passed on only for file-added and folder-added
// events, as a freshly allocated CameraFilePath.
struct TFakeEvent {
    CameraEventType Type;
    QByteArray Folder;
    QByteArray Name;
};

// The lambdas of Table() capture this, so the object must outlive every table it hands out and
// every camera built on such a table.
class TScriptedCamera {
public:
    // The card: folder -> (name -> bytes). Folders in between exist implicitly.
    QMap<QByteArray, QMap<QByteArray, QByteArray>> Card;
    // Their order is the order of children in GetConfig; Widget() finds the first entry with a
    // given name.
    std::vector<TFakeWidget> Widgets;
    bool SingleConfig = true;          // false: the single-setting calls answer "not supported"
    // Copied whole by GetStorageInfo; an empty vector yields a count of zero.
    std::vector<CameraStorageInformation> Storages;
    // What the next captures return (folder, name, bytes), in order; each also lands on the card.
    std::deque<std::tuple<QByteArray, QByteArray, QByteArray>> Captures;
    std::deque<TFakeEvent> Events;     // delivered after a capture, then a timeout
    QStringList Detected{"Fake Camera", "usb:001,004"}; // autodetect: model, port, model, port...
    QStringList PortModels{"Fake Camera", "usb:001,004"}; // detection on the known ports, as above; the port list
    // Returned as is by PortAccessible, whatever the port path.
    bool Accessible = true;
    // Returned by Init once Enter lets the call through; a negative value also sets the context's
    // error text.
    int InitResult = GP_OK;
    // Must be positive, since FileGet divides by it; 2500 bytes at 1000 per chunk give 3 chunks.
    int ChunkSize = 1000;              // bytes per progress step of a transfer
    // A value of 0 stops before the first chunk, so nothing is appended to the file.
    std::optional<int> CutAfterChunks; // transfer: stop after so many chunks...
    int CutResult = GP_OK;             // ...and return this (GP_OK: success with part of the file)
    // Padding of 'x' bytes added to a download only, not to the card or to the size FileGetInfo
    // reports.
    int ExtraBytes = 0;                // transfer: more bytes than the file has
    bool NoDrivers = false;
    QByteArray PreviewFrame{"\xFF\xD8\xFF\xD9", 4}; // what live view delivers
    QByteArray CaptureFailureText;     // the context's error text beside a scripted capture failure
    // Each entry starts with the call's name, followed after a space by its folder, file, setting,
    // model or port where it has one; Store adds entries of the form "= name value".
    QStringList Calls;
    // A call by name fails with the code, after it succeeded `after` times.
    struct TFailure { int Code; int After; };
    // Keyed by the first word of a call; Enter counts After down on each call and, once it is
    // zero, fails that call and every later one until the entry is removed.
    QMap<QString, TFailure> Failures;

    // Replaces any earlier failure for the same call; with after 2, the first two calls succeed
    // and the third and every later one return code.
    void Fail(const QString& call, int code, int after = 0) { Failures[call] = {code, after}; }
    // Creates the folder entry if needed and overwrites a file of the same name.
    void Add(const QByteArray& folder, const QByteArray& name, const QByteArray& bytes) { Card[folder][name] = bytes; }
    // The pointer points into Widgets and no longer holds once the vector is resized.
    TFakeWidget* Widget(const QByteArray& name)
    {
        for (TFakeWidget& w : Widgets)
            if (w.Name == name)
                return &w;
        return nullptr;
    }
    // Compares only the first word of each record, so "FileGet" counts downloads of every file and
    // "=" counts stored setting values.
    int CountOf(const QString& call) const
    {
        int n = 0;
        for (const QString& c : Calls)
            n += c.section(' ', 0, 0) == call;
        return n;
    }

    // Each call builds a fresh table, but all tables share this one script and call record.
    TGPhotoCalls Table()
    {
        TGPhotoCalls t;
        t.AbilitiesListLoad = [this](CameraAbilitiesList* list, GPContext*) {
            if (int r = Enter("AbilitiesListLoad"); r < 0)
                return r;
            // Without drivers the list stays empty while the call still reports success.
            if (NoDrivers)
                return GP_OK;
            // One driver for "Fake Camera" on USB, with capture, configuration and preview set in
            // its operations.
            CameraAbilities a{};
            std::strcpy(a.model, "Fake Camera");
            a.port = GP_PORT_USB;
            a.operations = static_cast<CameraOperation>(GP_OPERATION_CAPTURE_IMAGE | GP_OPERATION_CONFIG | GP_OPERATION_CAPTURE_PREVIEW);
            return gp_abilities_list_append(list, a);
        };
        t.PortInfoListLoad = [this](GPPortInfoList* list) {
            if (int r = Enter("PortInfoListLoad"); r < 0)
                return r;
            // As the USB port driver lists them: one port per device attached at the time, then the generic one.
            QStringList paths;
            // Only odd entries are ports; {"Fake Camera", "usb:001,004"} gives the paths
            // usb:001,004 and then usb:.
            for (int i = 1; i < PortModels.size(); i += 2)
                if (PortModels[i].startsWith("usb:"))
                    paths << PortModels[i];
            paths << "usb:";
            for (const QString& path : paths) {
                GPPortInfo info;
                gp_port_info_new(&info);
                gp_port_info_set_type(info, GP_PORT_USB);
                gp_port_info_set_name(info, "Universal Serial Bus");
                gp_port_info_set_path(info, path.toUtf8().constData());
                gp_port_info_list_append(list, info);
            }
            return GP_OK;
        };
        t.Autodetect = [this](CameraList* list, GPContext*) {
            if (int r = Enter("Autodetect"); r < 0)
                return r;
            // Pairs model and port; a trailing model without a port is skipped.
            for (int i = 0; i + 1 < Detected.size(); i += 2)
                gp_list_append(list, Detected[i].toUtf8().constData(), Detected[i + 1].toUtf8().constData());
            return GP_OK;
        };
        t.AbilitiesListDetect = [this](CameraAbilitiesList*, GPPortInfoList*, CameraList* list, GPContext*) {
            if (int r = Enter("AbilitiesListDetect"); r < 0)
                return r;
            // Same pairing as Autodetect, but read from PortModels rather than Detected.
            for (int i = 0; i + 1 < PortModels.size(); i += 2)
                gp_list_append(list, PortModels[i].toUtf8().constData(), PortModels[i + 1].toUtf8().constData());
            return GP_OK;
        };
        t.CameraNew = [this](Camera** camera) {
            if (int r = Enter("CameraNew"); r < 0)
                return r;
            *camera = reinterpret_cast<Camera*>(&m_cameraToken);
            return GP_OK;
        };
        // The model's name joins the record, e.g. "SetAbilities Fake Camera".
        t.SetAbilities = [this](Camera*, CameraAbilities a) { return Enter(QStringLiteral("SetAbilities %1").arg(a.model)); };
        t.SetPortInfo = [this](Camera*, GPPortInfo info) {
            char* path = nullptr;
            gp_port_info_get_path(info, &path);
            // The port's path joins the record, e.g. "SetPortInfo usb:001,007", which the rescan
            // test looks for.
            return Enter(QStringLiteral("SetPortInfo %1").arg(path));
        };
        t.Init = [this](Camera*, GPContext* context) {
            // A scripted Fail("Init") takes precedence over InitResult and leaves the context's
            // error text unset.
            if (int r = Enter("Init"); r < 0)
                return r;
            if (InitResult < 0)
                gp_context_error(context, "scripted failure");
            return InitResult;
        };
        t.Exit = [this](Camera*, GPContext*) { return Enter("Exit"); };
        t.Unref = [this](Camera*) { return Enter("Unref"); };
        t.Capture = [this](Camera*, CameraCaptureType, CameraFilePath* path, GPContext* context) {
            // A scripted failure may carry CaptureFailureText into the context beside the returned
            // code.
            if (int r = Enter("Capture"); r < 0) {
                if (!CaptureFailureText.isEmpty())
                    gp_context_error(context, "%s", CaptureFailureText.constData());
                return r;
            }
            // With nothing queued, the capture is recorded and then fails with a generic error.
            if (Captures.empty())
                return GP_ERROR;
            auto [folder, name, bytes] = Captures.front();
            Captures.pop_front();
            // The picture lands on the card, so FileGetInfo and FileGet later find it under the
            // returned path.
            Add(folder, name, bytes);
            // At most one byte less than the field is copied.
            std::strncpy(path->folder, folder.constData(), sizeof path->folder - 1);
            std::strncpy(path->name, name.constData(), sizeof path->name - 1);
            return GP_OK;
        };
        t.WaitForEvent = [this](Camera*, int, CameraEventType* type, void** data, GPContext*) {
            *data = nullptr;
            // data was cleared before this, so a failing call also leaves no event data.
            if (int r = Enter("WaitForEvent"); r < 0)
                return r;
            // Once the queue is empty, every wait reports a timeout with success.
            if (Events.empty()) {
                *type = GP_EVENT_TIMEOUT;
                return GP_OK;
            }
            const TFakeEvent event = Events.front();
            Events.pop_front();
            *type = event.Type;
            if (event.Type == GP_EVENT_FILE_ADDED || event.Type == GP_EVENT_FOLDER_ADDED) {
                // The zeroed allocation keeps both strings terminated, since at most one byte less
                // than each field is copied.
                auto* path = static_cast<CameraFilePath*>(std::calloc(1, sizeof(CameraFilePath)));
                std::strncpy(path->folder, event.Folder.constData(), sizeof path->folder - 1);
                std::strncpy(path->name, event.Name.constData(), sizeof path->name - 1);
                *data = path;
            }
            return GP_OK;
        };
        t.ListFolders = [this](Camera*, const char* folder, CameraList* list, GPContext*) {
            if (int r = Enter(QStringLiteral("ListFolders %1").arg(folder)); r < 0)
                return r;
            // A trailing slash makes the prefix match whole folder names only: for "/" the key
            // "/DCIM/100CAM" gives "DCIM", for "/DCIM" it gives "100CAM", and "/DCIMX" matches
            // neither.
            QByteArray prefix(folder);
            if (!prefix.endsWith('/'))
                prefix += '/';
            QStringList children;
            for (auto it = Card.begin(); it != Card.end(); ++it) {
                if (!it.key().startsWith(prefix) || it.key() == prefix)
                    continue;
                // Only the first component below the prefix counts, so a deeper folder yields its
                // intermediate folder once.
                const QString child = QString::fromUtf8(it.key().mid(prefix.size())).section('/', 0, 0);
                if (!child.isEmpty() && !children.contains(child))
                    children << child;
            }
            // The camera's own order, not sorted.
            std::reverse(children.begin(), children.end());
            // QMap iterates keys in ascending order, so after the reversal the folders come out
            // descending.
            for (const QString& child : children)
                gp_list_append(list, child.toUtf8().constData(), nullptr);
            return GP_OK;
        };
        t.ListFiles = [this](Camera*, const char* folder, CameraList* list, GPContext*) {
            if (int r = Enter(QStringLiteral("ListFiles %1").arg(folder)); r < 0)
                return r;
            // An unknown folder gives an empty map, so the listing is empty and the call still
            // succeeds.
            const auto files = Card.value(folder);
            QList<QByteArray> names = files.keys();
            // Reverses the map's ascending order, as for folders.
            std::reverse(names.begin(), names.end());
            for (const QByteArray& name : names)
                gp_list_append(list, name.constData(), nullptr);
            return GP_OK;
        };
        t.FileGetInfo = [this](Camera*, const char* folder, const char* name, CameraFileInfo* info, GPContext*) {
            if (int r = Enter(QStringLiteral("FileGetInfo %1/%2").arg(folder, name)); r < 0)
                return r;
            // An unknown file and an unknown folder both answer GP_ERROR_FILE_NOT_FOUND.
            if (!Card.value(folder).contains(name))
                return GP_ERROR_FILE_NOT_FOUND;
            // Only the size is reported; every other field stays zero.
            std::memset(info, 0, sizeof *info);
            info->file.fields = GP_FILE_INFO_SIZE;
            info->file.size = static_cast<uint64_t>(Card.value(folder).value(name).size());
            return GP_OK;
        };
        t.FileGet = [this](Camera*, const char* folder, const char* name, CameraFileType, CameraFile* file, GPContext* context) {
            if (int r = Enter(QStringLiteral("FileGet %1/%2").arg(folder, name)); r < 0)
                return r;
            if (!Card.value(folder).contains(name))
                return GP_ERROR_FILE_NOT_FOUND;
            // ExtraBytes pads the download only, so it can exceed the size FileGetInfo reported.
            QByteArray bytes = Card.value(folder).value(name) + QByteArray(ExtraBytes, 'x');
            // Rounds up: 2500 bytes at 1000 per chunk give 3; an empty file gives 0 and succeeds
            // without appending.
            const int chunks = static_cast<int>((bytes.size() + ChunkSize - 1) / ChunkSize);
            const unsigned id = gp_context_progress_start(context, static_cast<float>(chunks), "Downloading");
            for (int i = 0; i < chunks; ++i) {
                // With CutAfterChunks 1 and 2500 bytes, the first 1000 bytes are appended and the
                // call then returns CutResult.
                if (CutAfterChunks && i == *CutAfterChunks) {
                    gp_context_progress_stop(context, id);
                    return CutResult;
                }
                // Cancellation is checked before each chunk, so bytes already appended stay in the
                // file.
                if (gp_context_cancel(context) == GP_CONTEXT_FEEDBACK_CANCEL) {
                    gp_context_progress_stop(context, id);
                    return GP_OK; // like a driver that ends a cancelled transfer quietly
                }
                const QByteArray chunk = bytes.mid(static_cast<qsizetype>(i) * ChunkSize, ChunkSize);
                if (int r = gp_file_append(file, chunk.constData(), static_cast<unsigned long>(chunk.size())); r < 0)
                    return r;
                // Progress counts finished chunks out of the total given to progress_start.
                gp_context_progress_update(context, id, static_cast<float>(i + 1));
            }
            gp_context_progress_stop(context, id);
            return GP_OK;
        };
        t.FileDelete = [this](Camera*, const char* folder, const char* name, GPContext*) {
            if (int r = Enter(QStringLiteral("FileDelete %1/%2").arg(folder, name)); r < 0)
                return r;
            // operator[] inserts the folder when absent, so a delete in an unknown folder still
            // leaves an empty folder entry on the card.
            if (!Card[folder].remove(name))
                return GP_ERROR_FILE_NOT_FOUND;
            return GP_OK;
        };
        t.FolderDeleteAll = [this](Camera*, const char* folder, GPContext*) {
            if (int r = Enter(QStringLiteral("FolderDeleteAll %1").arg(folder)); r < 0)
                return r;
            // The folder itself stays on the card as an empty entry.
            Card[folder].clear();
            return GP_OK;
        };
        t.GetStorageInfo = [this](Camera*, CameraStorageInformation** storages, int* count, GPContext*) {
            if (int r = Enter("GetStorageInfo"); r < 0)
                return r;
            *count = static_cast<int>(Storages.size());
            *storages = static_cast<CameraStorageInformation*>(std::calloc(Storages.size() + 1, sizeof(CameraStorageInformation)));
            // The array is zeroed and one entry longer than Storages, so even an empty script
            // returns an allocation.
            for (size_t i = 0; i < Storages.size(); ++i)
                (*storages)[i] = Storages[i];
            return GP_OK;
        };
        t.GetSingleConfig = [this](Camera*, const char* name, CameraWidget** widget, GPContext*) {
            if (int r = Enter(QStringLiteral("GetSingleConfig %1").arg(name)); r < 0)
                return r;
            // The call is recorded even when single settings are unsupported.
            if (!SingleConfig)
                return GP_ERROR_NOT_SUPPORTED;
            const TFakeWidget* w = Widget(name);
            // An unknown name answers bad parameters, not unsupported.
            if (!w)
                return GP_ERROR_BAD_PARAMETERS;
            *widget = Build(*w);
            return GP_OK;
        };
        t.SetSingleConfig = [this](Camera*, const char* name, CameraWidget* widget, GPContext*) {
            if (int r = Enter(QStringLiteral("SetSingleConfig %1").arg(name)); r < 0)
                return r;
            // Store answers for unknown names, read-only settings and values outside the choices.
            return Store(widget);
        };
        t.GetConfig = [this](Camera*, CameraWidget** root, GPContext*) {
            if (int r = Enter("GetConfig"); r < 0)
                return r;
            // The root window holds one freshly built child per TFakeWidget, in the order of
            // Widgets.
            gp_widget_new(GP_WIDGET_WINDOW, "Camera", root);
            for (const TFakeWidget& w : Widgets)
                gp_widget_append(*root, Build(w));
            return GP_OK;
        };
        t.SetConfig = [this](Camera*, CameraWidget* root, GPContext*) {
            if (int r = Enter("SetConfig"); r < 0)
                return r;
            // Children are stored in order and the loop stops at the first failure; settings
            // stored before it keep their new values.
            for (int i = 0; i < gp_widget_count_children(root); ++i) {
                CameraWidget* child = nullptr;
                gp_widget_get_child(root, i, &child);
                if (int r = Store(child); r < 0)
                    return r;
            }
            return GP_OK;
        };
        t.CapturePreview = [this](Camera*, CameraFile* file, GPContext*) {
            if (int r = Enter("CapturePreview"); r < 0)
                return r;
            const auto size = static_cast<size_t>(PreviewFrame.size());
            // The frame is copied into a malloc'd buffer that is handed to the CameraFile.
            return gp_file_set_data_and_size(file, static_cast<char*>(std::memcpy(std::malloc(size), PreviewFrame.constData(), size)), size);
        };
        // The port path is ignored; Accessible answers for every port.
        t.PortAccessible = [this](const QString&) { return Accessible; };
        return t;
    }

private:
    // The call is recorded before anything is decided, so failed calls also appear in Calls and in
    // CountOf.
    int Enter(const QString& call)
    {
        Calls << call;
        const QString name = call.section(' ', 0, 0);
        auto it = Failures.find(name);
        if (it == Failures.end())
            return GP_OK;
        // While After is above zero, this call passes and uses up one of them.
        if (it->After > 0) {
            --it->After;
            return GP_OK;
        }
        return it->Code;
    }

    // Each call returns a new widget whose label and name are both the setting's name.
    static CameraWidget* Build(const TFakeWidget& w)
    {
        CameraWidget* widget = nullptr;
        gp_widget_new(w.Type, w.Name.constData(), &widget);
        gp_widget_set_name(widget, w.Name.constData());
        gp_widget_set_readonly(widget, w.ReadOnly ? 1 : 0);
        const QByteArray value = w.Value.toUtf8();
        switch (w.Type) {
        case GP_WIDGET_RADIO:
        case GP_WIDGET_MENU:
            for (const QString& choice : w.Choices)
                gp_widget_add_choice(widget, choice.toUtf8().constData());
            // Choices are added before the value is set.
            gp_widget_set_value(widget, value.constData());
            break;
        case GP_WIDGET_TEXT:
            gp_widget_set_value(widget, value.constData());
            break;
        case GP_WIDGET_RANGE: {
            gp_widget_set_range(widget, w.Low, w.High, w.Step);
            // The text value is parsed as a number, so "-0.5" becomes -0.5f; toggles parse theirs
            // with toInt below.
            float f = w.Value.toFloat();
            gp_widget_set_value(widget, &f);
            break;
        }
        case GP_WIDGET_TOGGLE: {
            int i = w.Value.toInt();
            gp_widget_set_value(widget, &i);
            break;
        }
        default:
            break;
        }
        // Marked unchanged, so Store ignores the widget unless the caller sets a value afterwards.
        gp_widget_set_changed(widget, 0);
        return widget;
    }

    int Store(CameraWidget* widget)
    {
        const char* name = nullptr;
        gp_widget_get_name(widget, &name);
        // A nameless widget, or one whose name is not in Widgets, is rejected before the changed
        // flag is looked at.
        TFakeWidget* w = name ? Widget(name) : nullptr;
        if (!w)
            return GP_ERROR_BAD_PARAMETERS;
        // An untouched widget is accepted without a record, even for a read-only setting.
        if (!gp_widget_changed(widget))
            return GP_OK;
        if (w->ReadOnly)
            return GP_ERROR_NOT_SUPPORTED;
        switch (w->Type) {
        case GP_WIDGET_RADIO:
        case GP_WIDGET_MENU:
        case GP_WIDGET_TEXT: {
            const char* value = nullptr;
            gp_widget_get_value(widget, &value);
            // Radio and menu values must match a choice exactly; text takes any value.
            if (w->Type != GP_WIDGET_TEXT && !w->Choices.contains(QString::fromUtf8(value)))
                return GP_ERROR_BAD_PARAMETERS;
            w->Value = QString::fromUtf8(value);
            break;
        }
        case GP_WIDGET_RANGE: {
            float f = 0;
            gp_widget_get_value(widget, &f);
            // Stored as text, so a float of -0.5 becomes "-0.5".
            w->Value = QString::number(static_cast<double>(f));
            break;
        }
        case GP_WIDGET_TOGGLE: {
            int i = 0;
            gp_widget_get_value(widget, &i);
            w->Value = QString::number(i);
            break;
        }
        default:
            break;
        }
        // Logs the stored value, e.g. "= f-number f/5.6"; only changed settings that were accepted
        // reach this line.
        Calls << QStringLiteral("= %1 %2").arg(name, w->Value);
        return GP_OK;
    }

    // Only its address is used, as the camera handle.
    int m_cameraToken = 0;
};

} // namespace lumivo::camera::test
