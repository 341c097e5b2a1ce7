// Edits when memory runs out, with the process's address space capped around the command.
#include "workspace/ui/uMain.h"

#include "platform/core/ProgramMessage.h"

#include <QAction>
#include <QFile>
#include <gtest/gtest.h>
#include <sys/resource.h>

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
    TfrmTwain w({QStringLiteral("-NOCAMERA")});
    w.Picture = QImage(6000, 4000, QImage::Format_BGR888); // 72 MB
    w.Picture.fill(QColor(20, 40, 60));
    w.EnablePictureActions(true);
    w.UpdateView();
    const qint64 key = w.Picture.cacheKey();
    // A small crop needs little memory; the copy for undo needs the whole picture.
    w.SetSelection(TRectI{0, 0, 40, 30});
    {
        TAddressSpaceCap cap(32 << 20);
        ASSERT_TRUE(cap.Applied());
        w.Run([&] { w.btnCropClick(); });
    }
    ASSERT_EQ(messages.Messages.size(), 1u);
    EXPECT_TRUE(messages.Messages[0].Text.contains(QStringLiteral("není dost paměti")));
    EXPECT_EQ(w.Picture.size(), QSize(6000, 4000));
    EXPECT_EQ(w.Picture.cacheKey(), key);
    EXPECT_EQ(w.EditCount, 0);
    EXPECT_FALSE(w.acEditUndo->isEnabled());
    EXPECT_TRUE(w.UndoBitmap.isNull());
    EXPECT_EQ(w.LastEdit, ekNone);
}

} // namespace
} // namespace lumivo::workspace
