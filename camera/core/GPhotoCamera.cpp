/*
 * Drives one camera through libgphoto2. InitControl sets up a context and the driver lists once;
 * cameras are then detected against the configured target, and one camera at a time is opened,
 * captured with, browsed, downloaded from, erased and configured. Every camera call goes through
 * the injected TGPhotoCalls table, and most results pass through Check, which throws with the
 * context's last error text. The picture list is either a sorted walk of the card with this
 * connection's captures last, or, in RAM capture mode, only the newest capture. Pictures are
 * chosen by 1-based number before their size, name, download or erasure.
 */
#include "camera/core/GPhotoCamera.h"

#include "camera/core/CameraSettings.h"
#include "camera/core/GPhotoSettings.h"

#include <QLoggingCategory>
#include <algorithm>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <locale.h>

namespace lumivo::camera {

// Failures are logged; skipped settings only with QT_LOGGING_RULES="lumivo.camera.gphoto2.info=true".
Q_LOGGING_CATEGORY(lcGPhoto, "lumivo.camera.gphoto2", QtWarningMsg)

namespace {

// libgphoto2 prints and reads the numbers in its labels with the C library's number format; the program's
// own locale (Czech: decimal comma) must not reach it.
class TCLocale {
public:
    // The C locale is made once per process and set only on the calling thread with uselocale; if
    // it cannot be made, the guard does nothing.
    TCLocale()
    {
        static const locale_t c = newlocale(LC_ALL_MASK, "C", locale_t(0));
        m_previous = c ? uselocale(c) : locale_t(0);
    }
    ~TCLocale()
    {
        // Restores the locale this thread had before, so guards nest: an inner guard puts back the
        // C locale set by an outer one.
        if (m_previous)
            uselocale(m_previous);
    }
    // Not copyable, since a copy would restore the previous locale a second time.
    TCLocale(const TCLocale&) = delete;
    TCLocale& operator=(const TCLocale&) = delete;

private:
    locale_t m_previous = locale_t(0);
};

// Pictures the program decodes; RAW files and everything else stay on the card untouched.
bool IsPicture(const QByteArray& name)
{
    // Extensions are compared after lowercasing, so IMG_0001.JPG and img_0001.jpeg both count.
    const QByteArray lower = name.toLower();
    return lower.endsWith(".jpg") || lower.endsWith(".jpeg") || lower.endsWith(".tif") || lower.endsWith(".tiff");
}

bool IsRawFile(const QByteArray& name)
{
    // Uses the same lowercase suffix test as IsPicture; DeleteWithTwin uses it to tell which files
    // are RAW twins.
    static const char* const kRaw[] = {".nef", ".nrw", ".cr2", ".cr3", ".crw", ".arw", ".srf", ".sr2", ".orf",
                                       ".rw2", ".raf", ".pef", ".dng", ".x3f", ".srw", ".raw", ".rwl", ".3fr"};
    const QByteArray lower = name.toLower();
    return std::any_of(std::begin(kRaw), std::end(kRaw), [&](const char* ext) { return lower.endsWith(ext); });
}

QByteArray BaseName(const QByteArray& name)
{
    // Strips only the last extension: IMG_0001.JPG gives IMG_0001, and a name without a dot comes
    // back whole.
    const qsizetype dot = name.lastIndexOf('.');
    return dot < 0 ? name : name.left(dot);
}

QByteArray JoinFolder(const QByteArray& folder, const QByteArray& child)
{
    // Avoids a double slash at the root: / and DCIM give /DCIM, while /DCIM and 100 give
    // /DCIM/100.
    return folder.endsWith('/') ? folder + child : folder + '/' + child;
}

struct TListDeleter {
    void operator()(CameraList* list) const { gp_list_free(list); }
};
using TList = std::unique_ptr<CameraList, TListDeleter>;

// The returned list frees itself through TListDeleter; a failure to create it is reported as out
// of memory, not through Check.
TList NewList()
{
    CameraList* list = nullptr;
    if (gp_list_new(&list) < GP_OK || !list)
        throw EZephError("Out of memory");
    return TList(list);
}

// Entries whose name cannot be read or is empty are dropped, so the result can be shorter than the
// list's count.
QList<QByteArray> Names(CameraList* list)
{
    QList<QByteArray> names;
    const int count = gp_list_count(list);
    for (int i = 0; i < count; ++i) {
        const char* name = nullptr;
        if (gp_list_get_name(list, i, &name) >= GP_OK && name && *name)
            names << QByteArray(name);
    }
    return names;
}

// How many folders and pictures a walk may meet: a camera that reports a loop or nonsense cannot stall it.
constexpr int kMaxDepth = 12;
// WalkFolder applies both limits, while EraseAll applies only kMaxFolders, as a cap on its folder
// queue.
constexpr int kMaxFolders = 4096;
// After a capture, RAW+JPEG twins arrive as events; wait this long for each and stop at the first quiet wait.
constexpr int kEventWaitMs = 50;
// The drain counts each returned event as one 50 ms wait, whatever it really took, so at most 3000
// / 50 = 60 events are read.
constexpr int kEventDrainMs = 3000;

// Turns a libgphoto2 result code into its text, falling back to the bare number when the library
// has no text.
QString Words(int result)
{
    const char* text = gp_result_as_string(result);
    return text ? QString::fromLocal8Bit(text) : QString::number(result);
}

// These are the three messages Connect shows when opening fails: the device is held by another
// program; there is no permission on the port (%1 is the port); the camera does not answer (%1 is
// the model, %2 the port).
const char* const kClaimedMessage =
    "Fotoaparát používá jiný program (Could not claim the USB device).\n\r"
    "Obvykle jej připojil správce souborů pracovní plochy: odpojte fotoaparát ve správci souborů (Vysunout) "
    "nebo spusťte příkaz gio mount -s gphoto2.\n\r"
    "Pak pokračujte tlačítkem Připojit. Podrobnosti jsou v nápovědě (F1).";
const char* const kNoPermissionMessage =
    "K fotoaparátu na portu %1 nemáte oprávnění.\n\r"
    "Přihlaste se k místnímu sezení nebo se přidejte do skupiny plugdev, pak kabel fotoaparátu odpojte a znovu "
    "připojte.\n\r"
    "Pak pokračujte tlačítkem Připojit. Podrobnosti jsou v nápovědě (F1).";
const char* const kNoAnswerMessage =
    "Fotoaparát %1 na portu %2 neodpovídá.\n\r"
    "Zapněte jej, probuďte jej z úsporného režimu a přepněte jej do režimu pro ovládání z PC (PTP).\n\r"
    "Pak pokračujte tlačítkem Připojit. Podrobnosti jsou v nápovědě (F1).";

} // namespace

// Frees the widget this holder owns; for a widget found in the full tree that is the root, whose
// tree holds the found child.
void GPhotoCamera::TWidgetDeleter::operator()(CameraWidget* widget) const
{
    if (widget)
        gp_widget_free(widget);
}

// Nothing touches the library here; InitControl does that. model supplies the numeric model code
// and may be empty, in which case Model() gives 0.
GPhotoCamera::GPhotoCamera(TGPhotoCalls calls, TGPhotoTarget target, std::function<int()> model)
    : m_calls(std::move(calls)), m_target(std::move(target)), m_model(std::move(model))
{
}

// Closes an open camera as DisConnect would, but ignores Exit's result; it then releases the
// driver lists and, last, the context.
GPhotoCamera::~GPhotoCamera()
{
    if (m_camera) {
        TCLocale c;
        m_calls.Exit(m_camera, m_context);
        m_calls.Unref(m_camera);
    }
    if (m_abilities)
        gp_abilities_list_free(m_abilities);
    if (m_ports)
        gp_port_info_list_free(m_ports);
    if (m_context)
        gp_context_unref(m_context);
}

// On success, any stale context text is cleared and the result passes through unchanged. On
// failure, the message joins what, the code's text and any context text in parentheses, is logged,
// and is thrown as EGPhotoError with the code.
int GPhotoCamera::Check(int result, const char* what)
{
    if (result >= GP_OK) {
        m_contextError.clear();
        return result;
    }
    QString text = QStringLiteral("%1: %2").arg(QLatin1String(what), Words(result));
    if (!m_contextError.isEmpty())
        text += QStringLiteral(" (%1)").arg(m_contextError.trimmed());
    m_contextError.clear();
    qCWarning(lcGPhoto).noquote() << text;
    throw EGPhotoError(text, result);
}

// These guards open every public call: library calls need the context from InitControl, and camera
// calls also need a camera opened by Connect.
void GPhotoCamera::RequireInit() const
{
    if (!m_context)
        throw EZephError("Camera library not initialised");
}

void GPhotoCamera::RequireCamera() const
{
    RequireInit();
    if (!m_camera)
        throw EZephError("Camera not connected");
}

int GPhotoCamera::Model() const
{
    return m_model ? m_model() : 0;
}

// Keeps only the latest error text; Check, Connect and Capture add it to their messages and then
// clear it.
void GPhotoCamera::ErrorFunc(GPContext*, const char* text, void* data)
{
    if (text)
        static_cast<GPhotoCamera*>(data)->m_contextError = QString::fromLocal8Bit(text);
}

// Stores the camlib's total in its own units for ProgressUpdate; the returned id is never read, so
// a constant is enough.
unsigned int GPhotoCamera::ProgressStart(GPContext*, float target, const char*, void* data)
{
    static_cast<GPhotoCamera*>(data)->m_progressTarget = target;
    return 1;
}

// The camlib counts in its own units (blocks, percent); the transfer is reported in bytes of the file.
void GPhotoCamera::ProgressUpdate(GPContext*, unsigned int, float current, void* data)
{
    auto* self = static_cast<GPhotoCamera*>(data);
    if (!self->m_transferring || !self->m_callback || !(self->m_progressTarget > 0))
        return;
    // Example: with a target of 100 percent, a current of 25 and a file of 4,000,000 bytes, 0.25 ×
    // 4,000,000 = 1,000,000 bytes is reported. A current past the target is clamped to the full
    // size.
    const double share = std::clamp(static_cast<double>(current) / self->m_progressTarget, 0.0, 1.0);
    const TTransferProgress progress{static_cast<std::int32_t>(std::llround(share * self->m_transferSize)), self->m_transferSize};
    self->m_callback(0, &progress, self->m_userData);
}

// Nothing to undo here, because GetPicture clears the transfer state itself once FileGet returns.
void GPhotoCamera::ProgressStop(GPContext*, unsigned int, void*) {}

// Armed only while a picture transfers: the context is also asked while the drivers load.
GPContextFeedback GPhotoCamera::CancelFunc(GPContext*, void* data)
{
    // FileGet reads m_cancel through this callback; GetPicture clears it before and after each
    // transfer, so a request made outside a transfer does not carry over.
    auto* self = static_cast<GPhotoCamera*>(data);
    return self->m_transferring && self->m_cancel ? GP_CONTEXT_FEEDBACK_CANCEL : GP_CONTEXT_FEEDBACK_OK;
}

// A second call returns at once once the context exists. The callbacks get this object as their
// data, and the destructor releases the context last.
std::int32_t GPhotoCamera::InitControl()
{
    if (m_context)
        return 1;
    TCLocale c;
    GPContext* context = gp_context_new();
    if (!context)
        throw EZephError("Out of memory");
    gp_context_set_error_func(context, &ErrorFunc, this);
    gp_context_set_progress_funcs(context, &ProgressStart, &ProgressUpdate, &ProgressStop, this);
    gp_context_set_cancel_func(context, &CancelFunc, this);
    CameraAbilitiesList* abilities = nullptr;
    GPPortInfoList* ports = nullptr;
    try {
        // On any failure, the catch frees both lists and the context and sets m_context back to
        // null, so InitControl can be called again.
        m_context = context;
        if (gp_abilities_list_new(&abilities) < GP_OK || gp_port_info_list_new(&ports) < GP_OK)
            throw EZephError("Out of memory");
        Check(m_calls.AbilitiesListLoad(abilities, context), "Loading the camera drivers");
        // A load that succeeds but yields an empty list leaves nothing to detect, so it is treated
        // as a failure.
        if (gp_abilities_list_count(abilities) <= 0)
            throw EZephError("libgphoto2 has no camera drivers");
        Check(m_calls.PortInfoListLoad(ports), "Loading the port drivers");
    } catch (...) {
        if (abilities)
            gp_abilities_list_free(abilities);
        if (ports)
            gp_port_info_list_free(ports);
        gp_context_unref(context);
        m_context = nullptr;
        throw;
    }
    // The object takes ownership of the lists only once both loads have succeeded.
    m_abilities = abilities;
    m_ports = ports;
    return 1;
}

// The cameras of a detection list that the target allows.
std::vector<TDetectedCamera> GPhotoCamera::Matching(CameraList* list) const
{
    std::vector<TDetectedCamera> found;
    const int count = gp_list_count(list);
    for (int i = 0; i < count; ++i) {
        const char* model = nullptr;
        const char* port = nullptr;
        if (gp_list_get_name(list, i, &model) < GP_OK || gp_list_get_value(list, i, &port) < GP_OK || !model || !port)
            continue;
        const QString portText = QString::fromLocal8Bit(port);
        const QString modelText = QString::fromLocal8Bit(model);
        // An empty target field matches anything; a field that is set must equal the listed text
        // exactly.
        if (!m_target.Port.isEmpty() && portText != m_target.Port)
            continue;
        if (!m_target.Model.isEmpty() && modelText != m_target.Model)
            continue;
        // Without a named port, the generic usb: entry and any disk: entries are left out, so only
        // cameras on a concrete port are offered.
        if (m_target.Port.isEmpty() && (portText == QLatin1String("usb:") || portText.startsWith(QLatin1String("disk:"))))
            continue;
        found.push_back({modelText, portText});
    }
    return found;
}

std::vector<TDetectedCamera> GPhotoCamera::Detect()
{
    RequireInit();
    TCLocale c;
    // A target naming both port and model is returned as given, without asking the library;
    // Connect then opens exactly that port.
    if (!m_target.Port.isEmpty() && !m_target.Model.isEmpty())
        return {{m_target.Model, m_target.Port}};
    TList list = NewList();
    Check(m_calls.Autodetect(list.get(), m_context), "Detecting cameras");
    std::vector<TDetectedCamera> found = Matching(list.get());
    // A port named without a model that autodetection does not list: open the camera there and ask it.
    if (found.empty() && !m_target.Port.isEmpty() && m_target.Model.isEmpty() && !m_camera) {
        const QString model = Identify(m_target.Port);
        if (!model.isEmpty())
            found.push_back({model, m_target.Port});
    }
    return found;
}

std::vector<TDetectedCamera> GPhotoCamera::AttachedCameras()
{
    RequireInit();
    if (!m_target.Port.isEmpty() && !m_target.Model.isEmpty())
        return {{m_target.Model, m_target.Port}};
    TCLocale c;
    // Unlike Detect, this reloads the port drivers so that cameras plugged in after InitControl
    // are found, and detects over that fresh list.
    GPPortInfoList* ports = nullptr;
    if (gp_port_info_list_new(&ports) < GP_OK || !ports)
        throw EZephError("Out of memory");
    std::unique_ptr<GPPortInfoList, decltype(&gp_port_info_list_free)> fresh(ports, &gp_port_info_list_free);
    Check(m_calls.PortInfoListLoad(ports), "Loading the port drivers");
    TList list = NewList();
    Check(m_calls.AbilitiesListDetect(m_abilities, ports, list.get(), m_context), "Detecting cameras");
    if (!m_target.Port.isEmpty() && Matching(list.get()).empty()) {
        // A port named without a model: detection lists it only once the port is known by name.
        if (gp_port_info_list_lookup_path(ports, m_target.Port.toLocal8Bit().constData()) < GP_OK)
            return {};
        // The list is emptied so the first detection's entries do not stay in it next to the
        // second's.
        gp_list_reset(list.get());
        Check(m_calls.AbilitiesListDetect(m_abilities, ports, list.get(), m_context), "Detecting cameras");
    }
    std::vector<TDetectedCamera> attached = Matching(list.get());
    // The fresh list knows the ports of cameras plugged in since the start; the connection looks them up there.
    if (!m_camera) {
        // While a camera is open, m_ports stays unchanged and the fresh list is freed when the
        // function returns.
        gp_port_info_list_free(m_ports);
        m_ports = fresh.release();
    }
    return attached;
}

// Looking the port up adds it to the port list as a concrete entry, so detection then tries it too.
QString GPhotoCamera::Identify(const QString& portPath)
{
    const QByteArray port = portPath.toLocal8Bit();
    if (gp_port_info_list_lookup_path(m_ports, port.constData()) < GP_OK)
        return {};
    TList list = NewList();
    const int result = m_calls.AbilitiesListDetect(m_abilities, m_ports, list.get(), m_context);
    // A failed probe here is not an error; the context text is cleared so it does not turn up in
    // the next Check's message.
    m_contextError.clear();
    if (result < GP_OK)
        return {};
    const int count = gp_list_count(list.get());
    for (int i = 0; i < count; ++i) {
        const char* model = nullptr;
        const char* path = nullptr;
        if (gp_list_get_name(list.get(), i, &model) >= GP_OK && gp_list_get_value(list.get(), i, &path) >= GP_OK &&
            model && path && port == path)
            return QString::fromLocal8Bit(model);
    }
    return {};
}

std::int32_t GPhotoCamera::GetPropCameraCount()
{
    // Counting runs a full Detect, which includes the Identify probe for a port named without a
    // model.
    return static_cast<std::int32_t>(Detect().size());
}

// Any open camera is closed first. The first detected camera is then opened, so with several
// cameras and no target the choice follows the detection order.
std::int32_t GPhotoCamera::Connect(std::int32_t)
{
    RequireInit();
    if (m_camera)
        DisConnect(0);
    const std::vector<TDetectedCamera> found = Detect();
    if (found.empty())
        throw EZephError("No camera found");
    const TDetectedCamera chosen = found.front();
    TCLocale c;

    Camera* camera = nullptr;
    Check(m_calls.CameraNew(&camera), "Creating the camera");
    try {
        const QByteArray model = chosen.Model.toLocal8Bit();
        CameraAbilities abilities{};
        // With an empty model the abilities stay all zero, both here and as stored after Init, so
        // HasLivePreview then reports no preview.
        if (!model.isEmpty()) {
            const int index = gp_abilities_list_lookup_model(m_abilities, model.constData());
            if (index < GP_OK)
                throw EGPhotoError(QStringLiteral("Unknown camera model: %1").arg(chosen.Model), index);
            Check(gp_abilities_list_get_abilities(m_abilities, index, &abilities), "Reading the model's abilities");
            Check(m_calls.SetAbilities(camera, abilities), "Choosing the camera model");
        }
        const QByteArray port = chosen.Port.toLocal8Bit();
        // The port must be in m_ports: the list loaded by InitControl, as replaced by
        // AttachedCameras or extended by Identify.
        const int portIndex = gp_port_info_list_lookup_path(m_ports, port.constData());
        if (portIndex < GP_OK)
            throw EGPhotoError(QStringLiteral("Unknown camera port: %1").arg(chosen.Port), portIndex);
        GPPortInfo info;
        Check(gp_port_info_list_get_info(m_ports, portIndex, &info), "Reading the port");
        Check(m_calls.SetPortInfo(camera, info), "Choosing the camera port");

        // Init's failure is not passed to Check. It is logged with model, port and context text,
        // then mapped to a user message: a claim failure means another program holds the device;
        // otherwise, a port this user may not open gives the permission message; anything else
        // counts as no answer.
        const int result = m_calls.Init(camera, m_context);
        if (result < GP_OK) {
            const QString detail = QStringLiteral("Opening the camera %1 on %2: %3%4")
                                       .arg(chosen.Model, chosen.Port, Words(result),
                                            m_contextError.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(m_contextError));
            m_contextError.clear();
            qCWarning(lcGPhoto).noquote() << detail;
            if (result == GP_ERROR_IO_USB_CLAIM)
                throw ECameraAccessError(QString::fromUtf8(kClaimedMessage));
            if (m_calls.PortAccessible && !m_calls.PortAccessible(chosen.Port))
                throw ECameraAccessError(QString::fromUtf8(kNoPermissionMessage).arg(chosen.Port));
            throw ECameraAccessError(QString::fromUtf8(kNoAnswerMessage).arg(chosen.Model, chosen.Port));
        }
        m_cameraAbilities = abilities;
    } catch (...) {
        // Any failure after CameraNew releases the half-built camera, and m_camera is set only
        // after Init succeeds, so a failed Connect leaves no camera open.
        m_calls.Unref(camera);
        throw;
    }
    m_camera = camera;
    m_connectedModel = chosen.Model;
    // A new connection starts with no known pictures, no selection, no known size, card capture
    // (mode 1) and no emulated RAM mode.
    m_walked.clear();
    m_ramPictures.clear();
    m_captured.clear();
    m_walkedOnce = false;
    m_current = 0;
    m_currentSize = -1;
    m_emulatedRam = false;
    m_capture = TCaptureProp{1, {0, 0, 0, 0, 0, 0, 0}};
    return 1;
}

std::int32_t GPhotoCamera::DisConnect(std::int32_t)
{
    RequireInit();
    if (!m_camera)
        return 1;
    TCLocale c;
    Camera* camera = m_camera;
    // m_camera is cleared before Exit, so even when closing fails and Check throws, the camera
    // counts as gone and has already been unreffed.
    m_camera = nullptr;
    m_liveViewWanted = false;
    const int result = m_calls.Exit(camera, m_context);
    m_calls.Unref(camera);
    Check(result, "Closing the camera");
    return 1;
}

bool GPhotoCamera::RamMode() const
{
    // Mode 2 is RAM capture, where the picture list holds only the latest capture instead of the
    // card's contents.
    return m_capture.Mode == 2;
}

std::vector<GPhotoCamera::TPath>& GPhotoCamera::Pictures()
{
    // Both lists are indexed by the 1-based m_current minus one.
    return RamMode() ? m_ramPictures : m_walked;
}

void GPhotoCamera::WalkFolder(const QByteArray& folder, int depth, std::vector<TPath>& pictures, int& folders)
{
    // Folders deeper than 12 levels are skipped without being counted; once 4096 folders have been
    // visited, every further folder returns at once.
    if (depth > kMaxDepth || ++folders > kMaxFolders)
        return;
    TList files = NewList();
    Check(m_calls.ListFiles(m_camera, folder.constData(), files.get(), m_context), "Listing the pictures");
    QList<QByteArray> names = Names(files.get());
    std::sort(names.begin(), names.end());
    // Files come before subfolders, and both are in byte order, so the walk is depth-first in
    // sorted order: the pictures of /DCIM/100 precede those of /DCIM/101.
    for (const QByteArray& name : names)
        if (IsPicture(name))
            pictures.push_back({folder, name});
    TList children = NewList();
    Check(m_calls.ListFolders(m_camera, folder.constData(), children.get(), m_context), "Listing the folders");
    QList<QByteArray> subfolders = Names(children.get());
    std::sort(subfolders.begin(), subfolders.end());
    for (const QByteArray& child : subfolders)
        if (!child.contains('/'))
            WalkFolder(JoinFolder(folder, child), depth + 1, pictures, folders);
}

// The card in a stable order: folders and names sorted, then this connection's captures in the order they
// were taken, so the newest capture is the last picture even where the camera's numbering wrapped.
void GPhotoCamera::Walk()
{
    std::vector<TPath> walked;
    int folders = 0;
    WalkFolder("/", 0, walked, folders);
    std::vector<TPath> ordered;
    ordered.reserve(walked.size());
    for (const TPath& path : walked)
        if (std::find(m_captured.begin(), m_captured.end(), path) == m_captured.end())
            ordered.push_back(path);
    // Example: the walk lists A, B and C, and m_captured is C, D with D not yet listed; ordered
    // becomes A, B, then C, D. Had C gone from the listing it would be dropped, but D, the newest
    // capture, is kept.
    std::vector<TPath> stillThere;
    for (const TPath& path : m_captured) {
        const bool listed = std::find(walked.begin(), walked.end(), path) != walked.end();
        // A capture the camera does not list yet still counts; one erased behind our back does not.
        if (listed || path == m_captured.back())
            stillThere.push_back(path);
    }
    m_captured = stillThere;
    ordered.insert(ordered.end(), stillThere.begin(), stillThere.end());
    m_walked = std::move(ordered);
    // Marks the list as filled, so SetPropCurrentPicture does not walk the card again.
    m_walkedOnce = true;
}

void GPhotoCamera::RecordCapture(const TPath& path)
{
    // Non-pictures such as RAW files are ignored. In RAM mode the capture replaces the whole list;
    // otherwise any earlier entry of the same path is removed and the path is appended to both
    // lists, making it the last picture.
    if (!IsPicture(path.Name))
        return;
    if (RamMode()) {
        m_ramPictures = {path};
        return;
    }
    m_captured.erase(std::remove(m_captured.begin(), m_captured.end(), path), m_captured.end());
    m_captured.push_back(path);
    m_walked.erase(std::remove(m_walked.begin(), m_walked.end(), path), m_walked.end());
    m_walked.push_back(path);
}

std::int32_t GPhotoCamera::Capture(std::int32_t, std::int32_t)
{
    RequireCamera();
    TCLocale c;
    CameraFilePath captured{};
    // The result is kept rather than checked at once, because a full card must become
    // ECardFullError instead of the generic error.
    const int taken = m_calls.Capture(m_camera, GP_CAPTURE_IMAGE, &captured, m_context);
    // PTP cameras report a card that runs full during the capture as "no memory" (ptp2's StoreFull event), and a
    // card already full when the capture starts as a plain error whose text is the PTP response's name (read
    // under the C locale, so untranslated).
    const bool storeFull = taken == GP_ERROR && m_contextError.trimmed() == QLatin1String("PTP Store Full");
    if (taken == GP_ERROR_NO_SPACE || taken == GP_ERROR_NO_MEMORY || storeFull) {
        const QString text = QStringLiteral("Capturing: %1%2").arg(Words(taken), m_contextError.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(m_contextError));
        m_contextError.clear();
        qCWarning(lcGPhoto).noquote() << text;
        throw ECardFullError(text, taken);
    }
    // Any other failure goes through Check; on success, captured holds the folder and name of the
    // first new file.
    Check(taken, "Capturing");
    std::vector<TPath> added{{QByteArray(captured.folder), QByteArray(captured.name)}};
    // The other half of a RAW+JPEG pair, and late files, arrive as events.
    int waited = 0;
    // A timeout event, or a camera without event support, ends the drain before the limit.
    while (waited < kEventDrainMs) {
        CameraEventType type = GP_EVENT_UNKNOWN;
        void* data = nullptr;
        const int result = m_calls.WaitForEvent(m_camera, kEventWaitMs, &type, &data, m_context);
        if (result == GP_ERROR_NOT_SUPPORTED)
            break;
        if (result < GP_OK) {
            // The callee's data is freed before Check throws, so an error does not leak it.
            std::free(data);
            Check(result, "Waiting for the camera");
        }
        waited += kEventWaitMs;
        if (type == GP_EVENT_FILE_ADDED && data) {
            const auto* path = static_cast<const CameraFilePath*>(data);
            added.push_back({QByteArray(path->folder), QByteArray(path->name)});
        }
        // Event data is freed whatever its type, since the callee mallocs every kind.
        std::free(data);
        if (type == GP_EVENT_TIMEOUT)
            break;
    }
    // The JPEG of a pair is the picture; a RAW file alone is not one the program can show.
    std::stable_partition(added.begin(), added.end(), [](const TPath& p) { return !IsPicture(p.Name); });
    // stable_partition puts non-pictures first and keeps the order within each group, so pictures
    // are recorded last; in RAM mode the last picture recorded is the one kept.
    for (const TPath& path : added)
        RecordCapture(path);
    // The selection and cached size are dropped because the picture list changed; the caller must
    // select again.
    m_current = 0;
    m_currentSize = -1;
    return 1;
}

std::int32_t GPhotoCamera::GetPropPicCount(std::int32_t)
{
    RequireCamera();
    TCLocale c;
    // In card mode every count walks the card again, so pictures added or erased on the camera
    // show up; in RAM mode the list holds only captures.
    if (!RamMode())
        Walk();
    // Clamped to the largest int32, since the interface counts in 32 bits.
    return static_cast<std::int32_t>(std::min<size_t>(Pictures().size(), std::numeric_limits<std::int32_t>::max()));
}

const GPhotoCamera::TPath& GPhotoCamera::Current() const
{
    const std::vector<TPath>& pictures = RamMode() ? m_ramPictures : m_walked;
    // An m_current of 0 means nothing is selected; valid numbers run from 1 to the list's size.
    if (m_current < 1 || m_current > static_cast<int>(pictures.size()))
        throw EZephError("No picture selected");
    return pictures[static_cast<size_t>(m_current - 1)];
}

std::int32_t GPhotoCamera::SetPropCurrentPicture(std::int32_t, std::int32_t picture)
{
    RequireCamera();
    TCLocale c;
    // Only the first selection walks the card; later ones use the list from the last walk or
    // count, so numbers stay as the caller last saw them.
    if (!RamMode() && !m_walkedOnce)
        Walk();
    if (picture < 1 || picture > static_cast<int>(Pictures().size()))
        throw EZephError(QStringLiteral("No picture %1 on the camera").arg(picture));
    m_current = picture;
    m_currentSize = -1;
    m_fileName = Current().Name;
    return 1;
}

std::int64_t GPhotoCamera::FileSize(const TPath& path)
{
    CameraFileInfo info{};
    Check(m_calls.FileGetInfo(m_camera, path.Folder.constData(), path.Name.constData(), &info, m_context),
          "Reading the picture's size");
    // GetPicture needs the exact size, so a camera that does not report it is an error rather than
    // a size of 0.
    if (!(info.file.fields & GP_FILE_INFO_SIZE))
        throw EZephError(QStringLiteral("The camera does not tell the size of %1").arg(QString::fromLocal8Bit(path.Name)));
    return static_cast<std::int64_t>(info.file.size);
}

std::int32_t GPhotoCamera::GetPropPicSize(std::int32_t)
{
    RequireCamera();
    TCLocale c;
    const std::int64_t size = FileSize(Current());
    // The interface sizes pictures in 32 bits, and the cached value spares GetPicture a second
    // query.
    if (size > std::numeric_limits<std::int32_t>::max())
        throw EZephError("Picture too large");
    m_currentSize = size;
    return static_cast<std::int32_t>(size);
}

const char* GPhotoCamera::GetPropFileName(std::int32_t)
{
    RequireCamera();
    // The name is copied into m_fileName so the returned pointer stays valid after the call, until
    // the next call that sets it again.
    m_fileName = Current().Name;
    return m_fileName.constData();
}

namespace {

// Receives the file's bytes straight into the caller's buffer: no copy of the picture on the way.
struct TBufferSink {
    // Capacity is the size of the picture and of the caller's buffer; Written is how much has
    // arrived so far.
    std::uint8_t* Buffer;
    std::uint64_t Capacity;
    std::uint64_t Written = 0;

    static int Size(void* priv, std::uint64_t* size)
    {
        *size = static_cast<TBufferSink*>(priv)->Written;
        return GP_OK;
    }
    // The sink only receives data; reading back is refused.
    static int Read(void*, unsigned char*, std::uint64_t*) { return GP_ERROR_NOT_SUPPORTED; }
    static int Write(void* priv, unsigned char* data, std::uint64_t* length)
    {
        auto* sink = static_cast<TBufferSink*>(priv);
        // Written never exceeds Capacity, so the subtraction cannot wrap. Example: with capacity
        // 1000 and 900 written, a chunk of 200 is refused whole.
        if (*length > sink->Capacity - sink->Written)
            return GP_ERROR_FIXED_LIMIT_EXCEEDED; // more than the file's size: refused, never written past the end
        std::memcpy(sink->Buffer + sink->Written, data, *length);
        sink->Written += *length;
        return GP_OK;
    }
};

} // namespace

std::int32_t GPhotoCamera::GetPicture(std::int32_t, std::int32_t size, std::uint8_t* buffer, TTransferCallback callback,
                                      void* userData)
{
    RequireCamera();
    TCLocale c;
    const TPath path = Current();
    // The size from GetPropPicSize is reused when known. The caller must ask for exactly that many
    // bytes, and a non-empty request needs a buffer.
    const std::int64_t expected = m_currentSize >= 0 ? m_currentSize : FileSize(path);
    if (size < 0 || (size > 0 && !buffer) || expected != size)
        throw EZephError(QStringLiteral("Picture %1 has %2 bytes, not %3").arg(QString::fromLocal8Bit(path.Name)).arg(expected).arg(size));

    TBufferSink sink{buffer, static_cast<std::uint64_t>(size)};
    CameraFileHandler handler{&TBufferSink::Size, &TBufferSink::Read, &TBufferSink::Write};
    CameraFile* file = nullptr;
    // The file is built on the sink's handlers, so libgphoto2 writes each chunk straight into the
    // caller's buffer.
    Check(gp_file_new_from_handler(&file, &handler, &sink), "Preparing the transfer");
    // The transfer state is set only around FileGet, so the progress and cancel callbacks act on
    // this download alone.
    m_transferring = true;
    m_cancel = false;
    m_transferSize = size;
    m_progressTarget = 0;
    m_callback = callback;
    m_userData = userData;
    const int result = m_calls.FileGet(m_camera, path.Folder.constData(), path.Name.constData(), GP_FILE_TYPE_NORMAL, file, m_context);
    // m_cancel is read before being reset, so a cancel request made during FileGet is not lost.
    const bool cancelled = m_cancel;
    m_transferring = false;
    m_cancel = false;
    m_callback = nullptr;
    // The file is released before Check may throw; the sink is not used by the library after this
    // point.
    gp_file_unref(file);
    Check(result, "Downloading the picture");
    // Some drivers end a cancelled transfer with success and part of the file: a short picture is a failure.
    if (cancelled || sink.Written != static_cast<std::uint64_t>(size)) {
        const QString text = QStringLiteral("Picture transfer incomplete: %1 of %2 bytes").arg(sink.Written).arg(size);
        qCWarning(lcGPhoto).noquote() << text;
        throw EZephError(text);
    }
    if (callback) {
        // A final report of the full size is sent, since the camlib's own updates need not reach
        // the total.
        const TTransferProgress done{size, size};
        callback(0, &done, userData);
    }
    // Remembered for GetRemainCount's estimate of how many more pictures fit.
    m_lastPictureSize = size;
    // A picture that is not to stay on the card stays until whoever downloaded it has it safe and erases it.
    return 1;
}

void GPhotoCamera::DeleteWithTwin(const TPath& path)
{
    // The picture itself must go; if deleting it fails, this throws before any twin is touched.
    Check(m_calls.FileDelete(m_camera, path.Folder.constData(), path.Name.constData(), m_context), "Erasing the picture");
    // The RAW file taken together with the JPEG goes with it.
    TList files = NewList();
    // The listing after the delete only serves to find the twin, so a failure to list is ignored.
    if (m_calls.ListFiles(m_camera, path.Folder.constData(), files.get(), m_context) < GP_OK)
        return;
    const QByteArray base = BaseName(path.Name);
    // IMG_0001.JPG takes IMG_0001.CR2 or IMG_0001.nef with it, but not IMG_0001A.CR2.
    for (const QByteArray& name : Names(files.get()))
        if (IsRawFile(name) && BaseName(name) == base)
            Check(m_calls.FileDelete(m_camera, path.Folder.constData(), name.constData(), m_context), "Erasing the RAW file");
}

std::int32_t GPhotoCamera::ErasePicture(std::int32_t)
{
    RequireCamera();
    TCLocale c;
    const TPath path = Current();
    // The picture of a capture not kept on the card goes alone: a RAW file taken with it stays where it is.
    if (RamMode())
        Check(m_calls.FileDelete(m_camera, path.Folder.constData(), path.Name.constData(), m_context), "Erasing the picture");
    else
        DeleteWithTwin(path);
    std::vector<TPath>& pictures = Pictures();
    pictures.erase(pictures.begin() + (m_current - 1));
    // The path must also leave m_captured, since Walk keeps the newest capture even when the card
    // no longer lists it.
    m_captured.erase(std::remove(m_captured.begin(), m_captured.end(), path), m_captured.end());
    m_current = 0;
    return 1;
}

std::int32_t GPhotoCamera::EraseLast(std::int32_t)
{
    RequireCamera();
    TCLocale c;
    // The card is walked first so the last picture is the one now on the card: this connection's
    // newest capture if there is one, else the last in sorted order.
    if (!RamMode())
        Walk();
    std::vector<TPath>& pictures = Pictures();
    // An empty card is not an error.
    if (pictures.empty())
        return 1;
    const TPath path = pictures.back();
    DeleteWithTwin(path);
    pictures.pop_back();
    m_captured.erase(std::remove(m_captured.begin(), m_captured.end(), path), m_captured.end());
    m_current = 0;
    return 1;
}

std::int32_t GPhotoCamera::EraseAll(std::int32_t)
{
    RequireCamera();
    TCLocale c;
    // Folders are gathered breadth-first into one growing vector, whose later entries the same
    // loop goes on to list; listing stops once more than 4096 are known.
    std::vector<QByteArray> folders{"/"};
    for (size_t i = 0; i < folders.size() && folders.size() <= static_cast<size_t>(kMaxFolders); ++i) {
        TList children = NewList();
        Check(m_calls.ListFolders(m_camera, folders[i].constData(), children.get(), m_context), "Listing the folders");
        QList<QByteArray> names = Names(children.get());
        std::sort(names.begin(), names.end());
        for (const QByteArray& child : names)
            if (!child.contains('/'))
                folders.push_back(JoinFolder(folders[i], child));
    }
    for (const QByteArray& folder : folders) {
        TList files = NewList();
        Check(m_calls.ListFiles(m_camera, folder.constData(), files.get(), m_context), "Listing the pictures");
        const QList<QByteArray> names = Names(files.get());
        // Empty folders are skipped, so FolderDeleteAll is never called for nothing.
        if (names.isEmpty())
            continue;
        // Deleting the whole folder at once is tried first; if that is refused, each file is
        // deleted in turn, and those failures do throw.
        if (m_calls.FolderDeleteAll(m_camera, folder.constData(), m_context) >= GP_OK)
            continue;
        for (const QByteArray& name : names)
            Check(m_calls.FileDelete(m_camera, folder.constData(), name.constData(), m_context), "Erasing the card");
    }
    // Every list is emptied and marked as walked, so the next selection does not read the card
    // again.
    m_walked.clear();
    m_ramPictures.clear();
    m_captured.clear();
    m_walkedOnce = true;
    m_current = 0;
    return 1;
}

std::int32_t GPhotoCamera::GetRemainCount(std::int32_t)
{
    RequireCamera();
    TCLocale c;
    CameraStorageInformation* storages = nullptr;
    int count = 0;
    const int result = m_calls.GetStorageInfo(m_camera, &storages, &count, m_context);
    // The array is owned before the result is checked, so it is freed even when Check throws.
    std::unique_ptr<CameraStorageInformation, decltype(&std::free)> owned(storages, &std::free);
    Check(result, "Reading the card");
    std::int64_t images = 0;
    std::int64_t freeKb = 0;
    bool hasImages = false;
    bool hasKb = false;
    // Free counts and free space are summed over every storage that reports them.
    for (int i = 0; i < count && storages; ++i) {
        const CameraStorageInformation& storage = storages[i];
        if (storage.fields & GP_STORAGEINFO_FREESPACEIMAGES) {
            hasImages = true;
            images += storage.freeimages;
        }
        if (storage.fields & GP_STORAGEINFO_FREESPACEKBYTES) {
            hasKb = true;
            freeKb += static_cast<std::int64_t>(storage.freekbytes);
        }
    }
    constexpr std::int64_t kMax = std::numeric_limits<std::int32_t>::max();
    // The camera's own count of free shots comes first, then an availableshots setting, then an
    // estimate from free space; with none of these the result is 0.
    if (hasImages)
        return static_cast<std::int32_t>(std::clamp<std::int64_t>(images, 0, kMax));
    if (const std::optional<QString> shots = ReadLabel({"availableshots"})) {
        if (const std::optional<double> value = gphoto::ParseNumber(*shots))
            return static_cast<std::int32_t>(std::clamp<std::int64_t>(std::llround(*value), 0, kMax));
    }
    if (hasKb) {
        // No count from the camera: estimate from the free space and the last picture's size (8 MB before any).
        const std::int64_t perPicture = std::max<std::int64_t>(m_lastPictureSize > 0 ? m_lastPictureSize : 8 << 20, 1);
        return static_cast<std::int32_t>(std::clamp<std::int64_t>(freeKb * 1024 / perPicture, 0, kMax));
    }
    return 0;
}

// Tries the names in order and returns the first the camera has, owning whatever it fetched.
// Single-setting access comes first; without it, the whole tree is fetched for each name tried and
// the child is found by name. A camera with neither kind of access yields nullptr; unknown names
// are passed over; any other error throws.
std::unique_ptr<GPhotoCamera::TWidget> GPhotoCamera::FindWidget(std::initializer_list<const char*> names)
{
    for (const char* name : names) {
        CameraWidget* widget = nullptr;
        int result = m_calls.GetSingleConfig(m_camera, name, &widget, m_context);
        if (result >= GP_OK && widget) {
            auto found = std::make_unique<TWidget>();
            found->Root.reset(widget);
            found->Widget = widget;
            found->Name = name;
            found->Single = true;
            return found;
        }
        if (result == GP_ERROR_NOT_SUPPORTED) {
            // No single-setting access: the whole tree.
            CameraWidget* root = nullptr;
            result = m_calls.GetConfig(m_camera, &root, m_context);
            if (result == GP_ERROR_NOT_SUPPORTED) {
                m_contextError.clear();
                return nullptr;
            }
            Check(result, "Reading the camera's settings");
            auto found = std::make_unique<TWidget>();
            found->Root.reset(root);
            if (gp_widget_get_child_by_name(root, name, &found->Widget) >= GP_OK && found->Widget) {
                found->Name = name;
                return found;
            }
            continue;
        }
        // The camera has no such setting.
        if (result == GP_ERROR_BAD_PARAMETERS || result == GP_ERROR_NOT_SUPPORTED) {
            m_contextError.clear();
            continue;
        }
        Check(result, "Reading a camera setting");
    }
    return nullptr;
}

void GPhotoCamera::StoreWidget(TWidget& widget)
{
    // A single setting is written back alone; a widget from the full tree is stored by sending the
    // whole tree.
    if (widget.Single)
        Check(m_calls.SetSingleConfig(m_camera, widget.Name.constData(), widget.Widget, m_context), "Setting a camera setting");
    else
        Check(m_calls.SetConfig(m_camera, widget.Root.get(), m_context), "Setting the camera's settings");
}

QStringList GPhotoCamera::Choices(CameraWidget* widget)
{
    // Unreadable choices become empty strings instead of being dropped, so an index into the
    // result is also the camera's index.
    QStringList choices;
    const int count = gp_widget_count_choices(widget);
    for (int i = 0; i < count; ++i) {
        const char* choice = nullptr;
        if (gp_widget_get_choice(widget, i, &choice) >= GP_OK && choice)
            choices << QString::fromUtf8(choice);
        else
            choices << QString();
    }
    return choices;
}

QString GPhotoCamera::TextValue(CameraWidget* widget)
{
    // Only radio, menu, text, range and toggle widgets have a value here; other kinds and read
    // failures give an empty string. A range prints with up to 10 significant digits, so 35.0
    // gives 35.
    CameraWidgetType type;
    if (gp_widget_get_type(widget, &type) < GP_OK)
        return {};
    switch (type) {
    case GP_WIDGET_RADIO:
    case GP_WIDGET_MENU:
    case GP_WIDGET_TEXT: {
        const char* value = nullptr;
        if (gp_widget_get_value(widget, &value) >= GP_OK && value)
            return QString::fromUtf8(value);
        return {};
    }
    case GP_WIDGET_RANGE: {
        float value = 0;
        if (gp_widget_get_value(widget, &value) >= GP_OK)
            return QString::number(static_cast<double>(value), 'g', 10);
        return {};
    }
    case GP_WIDGET_TOGGLE: {
        int value = 0;
        if (gp_widget_get_value(widget, &value) >= GP_OK)
            return QString::number(value);
        return {};
    }
    default:
        return {};
    }
}

std::optional<QString> GPhotoCamera::ReadLabel(std::initializer_list<const char*> names)
{
    // nullopt means the camera has no such setting; an empty string means it has one whose value
    // could not be read as text.
    std::unique_ptr<TWidget> widget = FindWidget(names);
    if (!widget)
        return std::nullopt;
    return TextValue(widget->Widget);
}

std::optional<QString> GPhotoCamera::Setting(const char* name)
{
    RequireCamera();
    TCLocale c;
    return ReadLabel({name});
}

bool GPhotoCamera::SetChoice(const char* what, std::initializer_list<const char*> names,
                             const std::function<int(const QStringList&)>& choose)
{
    // Returns true only when a choice was stored. A missing, read-only or choiceless setting, or a
    // choose that returns no index in range, is logged at info level and skipped, so the caller's
    // other settings still go ahead.
    std::unique_ptr<TWidget> widget = FindWidget(names);
    if (!widget) {
        qCInfo(lcGPhoto) << what << "skipped: the camera has no such setting";
        return false;
    }
    int readOnly = 0;
    gp_widget_get_readonly(widget->Widget, &readOnly);
    if (readOnly) {
        qCInfo(lcGPhoto) << what << "skipped:" << widget->Name << "is read-only";
        return false;
    }
    CameraWidgetType type;
    Check(gp_widget_get_type(widget->Widget, &type), "Reading a setting's kind");
    if (type != GP_WIDGET_RADIO && type != GP_WIDGET_MENU) {
        qCInfo(lcGPhoto) << what << "skipped:" << widget->Name << "offers no choices";
        return false;
    }
    const QStringList choices = Choices(widget->Widget);
    const int index = choose(choices);
    if (index < 0 || index >= choices.size()) {
        qCInfo(lcGPhoto) << what << "skipped: no choice of" << widget->Name << "fits" << choices;
        return false;
    }
    const QByteArray value = choices[index].toUtf8();
    Check(gp_widget_set_value(widget->Widget, value.constData()), "Choosing a setting");
    StoreWidget(*widget);
    return true;
}

std::int32_t GPhotoCamera::SetLcdMode(std::int32_t, std::int32_t mode)
{
    RequireCamera();
    TCLocale c;
    // Only mode 2 turns the display on; any other value turns it off. Live view is wanted only if
    // the camera can capture previews.
    const bool on = mode == 2;
    m_liveViewWanted = on && HasLivePreview();
    // The analog video output of the compact models, and the live view mirror of system cameras.
    SetChoice("LCD mode", {"output"}, [on](const QStringList& choices) {
        return on ? gphoto::ChoiceByKeywords(choices, {"video", "lcd", "on"}, {"off"}) : gphoto::ChoiceByKeywords(choices, {"off"});
    });
    // The first writable toggle among the two viewfinder names is switched and the search stops; a
    // camera with neither is left alone.
    for (const char* name : {"viewfinder", "eosviewfinder"}) {
        std::unique_ptr<TWidget> widget = FindWidget({name});
        if (!widget)
            continue;
        CameraWidgetType type;
        int readOnly = 0;
        gp_widget_get_readonly(widget->Widget, &readOnly);
        if (gp_widget_get_type(widget->Widget, &type) < GP_OK || type != GP_WIDGET_TOGGLE || readOnly)
            continue;
        int value = on ? 1 : 0;
        Check(gp_widget_set_value(widget->Widget, &value), "Switching the viewfinder");
        StoreWidget(*widget);
        break;
    }
    return 1;
}

std::int32_t GPhotoCamera::SetPropOpticalZoom(std::int32_t, std::int32_t position)
{
    RequireCamera();
    TCLocale c;
    // Remembered as the answer for GetPropOpticalZoom when the camera's setting cannot be read.
    m_zoom = position;
    // Positions are focal lengths in tenths of a millimetre.
    const double millimetres = position / 10.0;
    if (std::unique_ptr<TWidget> widget = FindWidget({"focallength", "zoom"})) {
        int readOnly = 0;
        gp_widget_get_readonly(widget->Widget, &readOnly);
        CameraWidgetType type;
        Check(gp_widget_get_type(widget->Widget, &type), "Reading a setting's kind");
        if (readOnly) {
            qCInfo(lcGPhoto) << "Zoom skipped:" << widget->Name << "is read-only";
            return 1;
        }
        if (type == GP_WIDGET_RANGE) {
            float low = 0, high = 0, step = 0;
            gp_widget_get_range(widget->Widget, &low, &high, &step);
            // A zoom range takes the caller's position as it is; a focal length takes millimetres.
            // Both are clamped into the widget's range: position 350 sets focallength to 35 mm, or
            // zoom to 350.
            const double wanted = widget->Name == "zoom" ? position : millimetres;
            float value = static_cast<float>(std::clamp(wanted, static_cast<double>(low), static_cast<double>(high)));
            Check(gp_widget_set_value(widget->Widget, &value), "Setting the zoom");
            StoreWidget(*widget);
        } else if (type == GP_WIDGET_RADIO || type == GP_WIDGET_MENU) {
            const QStringList choices = Choices(widget->Widget);
            // From a list of focal lengths, the label nearest the wanted millimetres wins, with mm
            // removed from each label before parsing.
            const int index = gphoto::NearestChoice(choices, millimetres, [](const QString& label) {
                QString text = label;
                text.remove(QLatin1String("mm"));
                return gphoto::ParseNumber(text);
            });
            if (index >= 0) {
                const QByteArray value = choices[index].toUtf8();
                Check(gp_widget_set_value(widget->Widget, value.constData()), "Setting the zoom");
                StoreWidget(*widget);
            }
        }
    } else {
        qCInfo(lcGPhoto) << "Zoom skipped: the camera has no such setting";
    }
    return 1;
}

std::int32_t GPhotoCamera::GetPropOpticalZoom(std::int32_t)
{
    RequireCamera();
    TCLocale c;
    if (std::unique_ptr<TWidget> widget = FindWidget({"focallength", "zoom"})) {
        QString text = TextValue(widget->Widget);
        text.remove(QLatin1String("mm"));
        if (const std::optional<double> value = gphoto::ParseNumber(text))
            return static_cast<std::int32_t>(std::lround(widget->Name == "zoom" ? *value : *value * 10));
    }
    return m_zoom;
}

std::int32_t GPhotoCamera::SetPropFocusMode(std::int32_t, std::int32_t mode)
{
    RequireCamera();
    TCLocale c;
    SetChoice("Focus mode", {"focusmode", "focusmode2", "afmode"},
              [mode](const QStringList& choices) { return gphoto::FocusModeChoice(choices, mode); });
    return 1;
}

std::int32_t GPhotoCamera::SetPropFocusPosition(std::int32_t, std::int32_t position)
{
    RequireCamera();
    TCLocale c;
    std::unique_ptr<TWidget> widget = FindWidget({"focusdistance"});
    CameraWidgetType type;
    int readOnly = 0;
    if (!widget || gp_widget_get_type(widget->Widget, &type) < GP_OK || type != GP_WIDGET_RANGE ||
        (gp_widget_get_readonly(widget->Widget, &readOnly), readOnly)) {
        qCInfo(lcGPhoto) << "Focus position skipped: the camera has no settable focus distance";
        return 1;
    }
    float low = 0, high = 0, step = 0;
    gp_widget_get_range(widget->Widget, &low, &high, &step);
    // 1 is the near end, 240 infinity.
    const double share = (std::clamp(position, 1, 240) - 1) / 239.0;
    // Example: position 120 on a range from 0 to 1000 gives (120 − 1) / 239 ≈ 0.498, about 497.9;
    // positions outside 1 to 240 are clamped first.
    float value = static_cast<float>(low + share * (static_cast<double>(high) - low));
    Check(gp_widget_set_value(widget->Widget, &value), "Setting the focus distance");
    StoreWidget(*widget);
    return 1;
}

std::int32_t GPhotoCamera::SetPropIsoSpeed(std::int32_t, std::int32_t code)
{
    RequireCamera();
    TCLocale c;
    SetChoice("ISO", {"iso", "isospeed"}, [code](const QStringList& choices) { return gphoto::IsoChoice(choices, code); });
    return 1;
}

std::int32_t GPhotoCamera::SetPropMetering(std::int32_t, std::int32_t code)
{
    RequireCamera();
    TCLocale c;
    SetChoice("Metering", {"exposuremetermode", "meteringmode", "meteringmodedial"},
              [code](const QStringList& choices) { return gphoto::MeteringChoice(choices, code); });
    return 1;
}

std::int32_t GPhotoCamera::SetPropExpoBias(std::int32_t, std::int32_t value)
{
    RequireCamera();
    TCLocale c;
    // The value is in tenths of a stop, so -7 asks for the choice nearest -0.7.
    const double stops = value / 10.0;
    SetChoice("Exposure compensation", {"exposurecompensation", "exposurecompensation2"},
              [stops](const QStringList& choices) { return gphoto::NearestChoice(choices, stops, gphoto::ExposureStops); });
    return 1;
}

std::int32_t GPhotoCamera::SetPropWhiteBalance(std::int32_t, std::int32_t code)
{
    RequireCamera();
    TCLocale c;
    // The model's layout decides whether the white balance codes are matched against the long list
    // of choices.
    const bool longList = CameraModelLayout(Model()).WhiteBalanceKind == 1;
    SetChoice("White balance", {"whitebalance"},
              [code, longList](const QStringList& choices) { return gphoto::WhiteBalanceChoice(choices, code, longList); });
    return 1;
}

std::int32_t GPhotoCamera::SetPropResolution(std::int32_t, std::int32_t code)
{
    RequireCamera();
    TCLocale c;
    // -2 means no matching entry, -1 the test shot, and 0 to 4 index the model's five resolution
    // codes. Quality and picture size are both set from that one entry.
    int entry = -2;
    if (code == 1) {
        entry = -1; // the test shot: small and quick
    } else if (const std::optional<std::array<int, 5>> codes = ResolutionCodesFor(Model())) {
        const auto found = std::find(codes->begin(), codes->end(), code);
        if (found != codes->end())
            entry = static_cast<int>(found - codes->begin());
    }
    if (entry == -2) {
        qCInfo(lcGPhoto) << "Quality skipped: code" << code << "is not one of the model's";
        return 1;
    }
    SetChoice("Picture quality", {"imagequality", "imageformat", "compressionsetting"},
              [entry](const QStringList& choices) { return gphoto::QualityChoice(choices, entry); });
    SetChoice("Picture size", {"imagesize"}, [entry](const QStringList& choices) { return gphoto::ImageSizeChoice(choices, entry); });
    return 1;
}

std::int32_t GPhotoCamera::SetPropFlash(std::int32_t, std::int32_t mode)
{
    RequireCamera();
    TCLocale c;
    // Remembered as the answer for GetPropFlash when the camera's flash label cannot be read or
    // mapped.
    m_flash = mode;
    SetChoice("Flash", {"flashmode"}, [mode](const QStringList& choices) { return gphoto::FlashChoice(choices, mode); });
    return 1;
}

std::int32_t GPhotoCamera::GetPropFlash(std::int32_t)
{
    RequireCamera();
    TCLocale c;
    if (const std::optional<QString> label = ReadLabel({"flashmode"})) {
        const int mode = gphoto::FlashModeOf(*label);
        if (mode >= 0)
            return mode;
    }
    return m_flash;
}

std::int32_t GPhotoCamera::GetExposureProp(std::int32_t, TExposureProp* prop)
{
    RequireCamera();
    if (!prop)
        throw EZephError("No exposure record");
    TCLocale c;
    // Starts from the last record set and overwrites each field the camera can report; Mode 1 is
    // manual, 2 automatic. The aperture read is always in tenths, so ApertureScale is set to 10.
    TExposureProp record = m_exposure;
    if (const std::optional<QString> program = ReadLabel({"expprogram", "autoexposuremode", "exposuremode"}))
        record.Mode = gphoto::IsManualProgram(*program) ? 1 : 2;
    if (const std::optional<QString> aperture = ReadLabel({"f-number", "aperture"}))
        if (const std::optional<int> tenths = gphoto::ApertureTenths(*aperture))
            record.Aperture = *tenths;
    record.ApertureScale = 10;
    if (const std::optional<QString> shutter = ReadLabel({"shutterspeed", "shutterspeed2"}))
        if (const std::optional<int> microseconds = gphoto::ShutterMicroseconds(*shutter))
            record.ShutterTime = *microseconds;
    *prop = record;
    return 1;
}

std::int32_t GPhotoCamera::SetExposureProp(std::int32_t, const TExposureProp* prop)
{
    RequireCamera();
    if (!prop)
        throw EZephError("No exposure record");
    TCLocale c;
    // The whole record is kept for GetExposureProp, even if the camera takes none of it.
    m_exposure = *prop;
    const bool manual = prop->Mode == 1;
    // The program is often fixed by the mode dial (read-only); then only aperture and time can follow.
    SetChoice("Exposure program", {"expprogram", "autoexposuremode"}, [manual](const QStringList& choices) {
        // For manual, the first manual program is chosen; otherwise, the first non-manual one
        // labelled P or starting with Program, so other automatic programs are passed over.
        for (int i = 0; i < choices.size(); ++i)
            if (gphoto::IsManualProgram(choices[i]) == manual &&
                (manual || choices[i].trimmed().compare(QLatin1String("P"), Qt::CaseInsensitive) == 0 ||
                 choices[i].startsWith(QLatin1String("Program"), Qt::CaseInsensitive)))
                return i;
        return -1;
    });
    // In automatic modes, aperture and time are left to the camera.
    if (!manual)
        return 1;
    // The aperture is Aperture divided by ApertureScale, or by 10 when the scale is not positive:
    // 56 with scale 10 is f/5.6, compared as 56 tenths against each label's tenths.
    const double aperture = prop->ApertureScale > 0 ? static_cast<double>(prop->Aperture) / prop->ApertureScale : prop->Aperture / 10.0;
    SetChoice("Aperture", {"f-number", "aperture"}, [aperture](const QStringList& choices) {
        return gphoto::NearestChoice(choices, aperture * 10, [](const QString& label) -> std::optional<double> {
            const std::optional<int> tenths = gphoto::ApertureTenths(label);
            return tenths ? std::optional<double>(*tenths) : std::nullopt;
        });
    });
    if (prop->ShutterTime > 0) {
        // Times compare on a logarithmic scale: 1/4000 is nearer 1/3200 than 1/30 is to 1/25.
        const double wanted = std::log(static_cast<double>(prop->ShutterTime));
        SetChoice("Shutter speed", {"shutterspeed", "shutterspeed2"}, [wanted](const QStringList& choices) {
            return gphoto::NearestChoice(choices, wanted, [](const QString& label) -> std::optional<double> {
                const std::optional<int> microseconds = gphoto::ShutterMicroseconds(label);
                return microseconds ? std::optional<double>(std::log(static_cast<double>(*microseconds))) : std::nullopt;
            });
        });
    }
    return 1;
}

std::int32_t GPhotoCamera::GetCaptureProp(std::int32_t, TCaptureProp* prop)
{
    RequireCamera();
    if (!prop)
        throw EZephError("No capture record");
    TCLocale c;
    TCaptureProp record = m_capture;
    // With an emulated RAM mode the camera still captures to the card, so its target setting is
    // not read and the stored mode stands.
    if (!m_emulatedRam)
        if (const std::optional<QString> target = ReadLabel({"capturetarget"}))
            record.Mode = gphoto::IsRamTarget(*target) ? 2 : 1;
    *prop = record;
    return 1;
}

std::int32_t GPhotoCamera::SetCaptureProp(std::int32_t, const TCaptureProp* prop)
{
    RequireCamera();
    if (!prop)
        throw EZephError("No capture record");
    TCLocale c;
    const bool toRam = prop->Mode == 2;
    const bool set = SetChoice("Capture target", {"capturetarget"},
                               [toRam](const QStringList& choices) { return gphoto::CaptureTargetChoice(choices, toRam); });
    // Without a capture target the picture goes to the card and is erased there once downloaded.
    m_emulatedRam = toRam && !set;
    // The record is stored even when the camera could not be switched; the RAM list and the
    // selection start empty for the new mode.
    m_capture = *prop;
    m_ramPictures.clear();
    m_current = 0;
    return 1;
}

bool GPhotoCamera::HasLivePreview() const
{
    // The abilities stored by Connect decide; a camera opened without a known model has none, so
    // it offers no preview.
    return m_camera && (m_cameraAbilities.operations & GP_OPERATION_CAPTURE_PREVIEW);
}

QByteArray GPhotoCamera::CapturePreview()
{
    RequireCamera();
    TCLocale c;
    CameraFile* file = nullptr;
    Check(gp_file_new(&file), "Preparing the live picture");
    std::unique_ptr<CameraFile, decltype(&gp_file_unref)> owned(file, &gp_file_unref);
    Check(m_calls.CapturePreview(m_camera, file, m_context), "Reading the live picture");
    const char* data = nullptr;
    unsigned long size = 0;
    Check(gp_file_get_data_and_size(file, &data, &size), "Reading the live picture");
    // Empty frames and frames over 64 MiB are refused; the bytes are copied out before the file is
    // released on return.
    if (!data || size == 0 || size > 64ul * 1024 * 1024)
        throw EZephError("Empty or oversized live picture");
    return QByteArray(data, static_cast<qsizetype>(size));
}

} // namespace lumivo::camera
