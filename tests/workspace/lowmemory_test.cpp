// Edits, opening and downloads when memory runs out, with the process's address space capped around the command.
#include "workspace/ui/uMain.h"

#include "formats/core/JpegCodec.h"
#include "platform/core/ProgramMessage.h"
#include "tests/camera/PanelRig.h"
#include "tests/formats/TiffBuilder.h"
#include "workspace/io/PictureIO.h"
#include "workspace/ui/WindowLinks.h"

#include <QAction>
#include <QBuffer>
#include <QFile>
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <cstring>

namespace lumivo::workspace {
namespace {

// Caps the address space at what is in use now plus `headroom` bytes, until it goes out of scope.
class TAddressSpaceCap {
public:
    explicit TAddressSpaceCap(rlim_t headroom)
    {
        getrlimit(RLIMIT_AS, &m_previous);
        QFile statm(QStringLiteral("/proc/self/statm"));
        statm.open(QIODevice::ReadOnly);
        const rlim_t pages = statm.readAll().split(' ').value(0).toULongLong();
        rlimit capped = m_previous;
        capped.rlim_cur = pages * rlim_t(getpagesize()) + headroom;
        m_applied = setrlimit(RLIMIT_AS, &capped) == 0;
    }
    ~TAddressSpaceCap() { setrlimit(RLIMIT_AS, &m_previous); }
    bool Applied() const { return m_applied; }

private:
    rlimit m_previous{};
    bool m_applied = false;
};

TEST(LowMemory, AnEditWhoseUndoCopyFailsIsRefusedAndChangesNothing)
{
    TRecordingPresenter messages;
    TScopedPresenter scope{&messages};
    TfrmTwain w(TStartRequest{.NoCamera = true});
    QImage picture(6000, 4000, QImage::Format_BGR888); // 72 MB
    picture.fill(QColor(20, 40, 60));
    w.Document().SetPicture(std::move(picture));
    w.EnablePictureActions(true);
    w.UpdateView();
    const qint64 key = w.Document().Picture().cacheKey();
    // A small crop needs little memory; the copy for undo needs the whole picture.
    w.SetSelection(TRectI{0, 0, 40, 30});
    {
        TAddressSpaceCap cap(32 << 20);
        ASSERT_TRUE(cap.Applied());
        w.Run([&] { w.btnCropClick(); });
    }
    ASSERT_EQ(messages.Messages.size(), 1u);
    EXPECT_TRUE(messages.Messages[0].Text.contains(QStringLiteral("není dost paměti")));
    EXPECT_EQ(w.Document().Picture().size(), QSize(6000, 4000));
    EXPECT_EQ(w.Document().Picture().cacheKey(), key);
    EXPECT_EQ(w.Document().EditCount(), 0);
    EXPECT_FALSE(w.acEditUndo->isEnabled());
    EXPECT_TRUE(w.Document().UndoBitmap().isNull());
    EXPECT_EQ(w.Document().LastEdit(), ekNone);
}

// An 8-bit grey TIFF whose first strip carries `stripBytes` bytes of black; the rows after it stay blank. Grey
// pictures are read as 8 bits and widened to the 24-bit document afterwards.
QByteArray GreyTiff(std::uint32_t width, std::uint32_t height, int stripBytes)
{
    formats::test::TTiffLayout layout;
    layout.Strips = {QByteArray(stripBytes, '\0')};
    layout.Entries = {{256, 4, {width}}, {257, 4, {height}}, {258, 3, {8}}, {259, 3, {1}},
                      {262, 3, {1}},     {277, 3, {1}},      {278, 4, {height}}};
    return formats::test::BuildTiff(layout);
}

QByteArray RgbTiff(std::uint32_t width, std::uint32_t height, int stripBytes)
{
    formats::test::TTiffLayout layout;
    layout.Strips = {QByteArray(stripBytes, '\0')};
    layout.Entries = {{256, 4, {width}}, {257, 4, {height}}, {258, 3, {8, 8, 8}}, {259, 3, {1}},
                      {262, 3, {2}},     {277, 3, {3}},      {278, 4, {height}}};
    return formats::test::BuildTiff(layout);
}

// A small JPEG whose frame header claims width x height: the decoder allocates the picture before it meets the
// scan, which holds far fewer rows.
QByteArray JpegClaiming(int width, int height)
{
    QImage small(16, 16, QImage::Format_BGR888);
    small.fill(Qt::gray);
    QByteArray bytes = formats::EncodeJpeg(small, 90);
    const qsizetype sof = bytes.indexOf(QByteArray("\xFF\xC0", 2));
    if (sof < 0)
        return {};
    bytes[sof + 5] = char(height >> 8);
    bytes[sof + 6] = char(height);
    bytes[sof + 7] = char(width >> 8);
    bytes[sof + 8] = char(width);
    return bytes;
}

// Every failed allocation while a picture is opened says the picture is too large for the memory, naming the
// file, instead of calling it damaged or empty.
TEST(LowMemory, APictureTooLargeForTheMemoryIsReportedAsSuch)
{
    struct Case {
        const char* name;
        QByteArray bytes;
    };
    const Case cases[] = {
        {"big.jpg", JpegClaiming(16000, 16000)},          // 768 MB of picture
        {"big.tif", RgbTiff(12000, 12000, 4 << 20)},      // 432 MB of picture
        {"grey.tif", GreyTiff(8000, 8000, 1 << 20)},      // 64 MB read, 192 MB once 24-bit
    };
    test::TTempHome home;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_FALSE(c.bytes.isEmpty());
        const QString path = home.write(QString::fromLatin1(c.name), c.bytes);
        QString text;
        {
            TAddressSpaceCap cap(128 << 20);
            ASSERT_TRUE(cap.Applied());
            try {
                LoadPictureFile(path);
                text = QStringLiteral("opened");
            } catch (const Error& e) {
                text = e.text();
            }
        }
        EXPECT_EQ(text, QStringLiteral("Soubor %1: obrázek je příliš velký pro dostupnou paměť.").arg(c.name));
    }
}

// A camera whose next download is the bytes given, under the name given, instead of the picture it took.
class TDeliveringCamera : public camera::VirtualCamera {
public:
    using VirtualCamera::VirtualCamera;
    QByteArray Next;
    QByteArray NextName = "P1010002.TIF";

    std::int32_t GetPropPicSize(std::int32_t cam) override
    {
        const std::int32_t size = VirtualCamera::GetPropPicSize(cam);
        return Next.isEmpty() ? size : std::int32_t(Next.size());
    }
    const char* GetPropFileName(std::int32_t cam) override
    {
        const char* name = VirtualCamera::GetPropFileName(cam);
        return Next.isEmpty() ? name : NextName.constData();
    }
    std::int32_t GetPicture(std::int32_t cam, std::int32_t size, std::uint8_t* buffer,
                            camera::TTransferCallback callback, void* userData) override
    {
        if (Next.isEmpty())
            return VirtualCamera::GetPicture(cam, size, buffer, callback, userData);
        std::memcpy(buffer, Next.constData(), std::size_t(std::min<qsizetype>(size, Next.size())));
        return 0;
    }
};

// A download whose picture cannot be had leaves the editor with the previous download whole: its picture and the
// camera's bytes a save would copy stay together.
TEST(LowMemory, ADownloadWithoutMemoryForItsPictureLeavesPictureAndCameraBytesAsTheyWere)
{
    TDeliveringCamera* delivering = nullptr;
    camera::PanelRig rig(QString(), 0, {}, [&delivering](camera::TVirtualCameraConfig config, std::function<int()> model) {
        auto made = std::make_unique<TDeliveringCamera>(config, std::move(model));
        delivering = made.get();
        return std::unique_ptr<camera::VirtualCamera>(std::move(made));
    });
    config::Options->PicOnCard = true; // the first download stays on the card: no question before the next one
    TfrmTwain w(TStartRequest{.NoCamera = true});
    w.LinkWindows({.frmVeluraControl = rig.panel.get()});
    w.FormActivate();
    rig.Connect();

    Find<QAction>(*rig.panel, "acCapture")->trigger();

    rig.WaitForCamera();
    ASSERT_FALSE(w.Document().Picture().isNull());
    ASSERT_FALSE(w.Document().CameraBytes().isEmpty());
    const QImage first = w.Document().Picture();
    const QByteArray firstBytes = w.Document().CameraBytes();
    const QString firstName = w.Document().Options().FileName;

    // 64 MB to read, 192 MB as the 24-bit document: only the widening runs out of memory.
    delivering->Next = GreyTiff(8000, 8000, 1 << 20);
    {
        TAddressSpaceCap cap(160 << 20);
        ASSERT_TRUE(cap.Applied());
        Find<QAction>(*rig.panel, "acCapture")->trigger();
        rig.WaitForCamera();
    }
    EXPECT_EQ(w.Document().Picture(), first);
    EXPECT_EQ(w.Document().CameraBytes(), firstBytes) << "the document keeps the bytes of the picture shown";
    EXPECT_EQ(w.Document().Options().FileName, firstName);
    EXPECT_EQ(rig.MessageTexts(), QStringList{camera::kLost}) << "handled as any download that does not decode";

    // Saved unchanged, the previous download is still its camera's exact file.
    const QString copy = rig.home.file(QStringLiteral("copy.jpg"));
    w.SaveUnchanged(copy);
    QFile saved(copy);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_EQ(saved.readAll(), firstBytes);
}

} // namespace
} // namespace lumivo::workspace
