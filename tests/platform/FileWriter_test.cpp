// The one file writer: whole files or none, the old file kept, the system's reason told in Czech.
#include "platform/core/FileWriter.h"
#include "tests/support/FullDisk.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cerrno>
#include <cstring>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

namespace lumivo::platform {
namespace {

using test::TFullDisk;

// Returns the text "<missing>" when the file can't be opened, so a comparison against expected
// content fails and shows the file was absent rather than empty.
QByteArray ReadAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// Writes through QFile, outside the writer under test, to set up old content or to fill a
// temporary path.
void WriteRaw(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

// Every entry of a folder, hidden ones (a forgotten temporary file) included.
QStringList Entries(const QString& folder)
{
    // Sorted by name so a whole listing can be compared with one expected list, and a leftover
    // temporary file makes the lists differ.
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

// Keeps the permission, set-id and sticky bits and drops the file type, so 0640 compares as 0640;
// if stat fails, the zeroed struct gives 0.
mode_t ModeOf(const QString& path)
{
    struct stat info {};
    ::stat(QFile::encodeName(path).constData(), &info);
    return info.st_mode & 07777;
}

QByteArray Pattern(qsizetype size)
{
    QByteArray bytes(size, '\0');
    // Each byte is i*7+3 cut to char (3, 10, 17, ...), so the bytes vary along the file and a
    // truncated or shifted copy doesn't compare equal.
    for (qsizetype i = 0; i < size; ++i)
        bytes[i] = char(i * 7 + 3);
    return bytes;
}

TEST(FileWriter, AFailedWriteKeepsTheOldFileAndLeavesNothingBehind)
{
    // room is how many bytes the disk accepts. The three Fail fields hold the error number to
    // inject at fsync, close or rename, zero for none. error and reason are what the thrown
    // EFileWriteError must report.
    struct Case {
        const char* name;
        qint64 room;
        qsizetype size;
        int fsync, close, rename;
        int error;
        const char* reason;
    };
    const char* full = "Na disku není místo.";
    const Case cases[] = {
        {"a full disk, a small file", 0, 3000, 0, 0, 0, ENOSPC, full},
        {"room for part of a small file", 4096, 10000, 0, 0, 0, ENOSPC, full},
        {"room for part of a large file", 100000, 300000, 0, 0, 0, ENOSPC, full},
        {"the quota met at the flush", 1 << 30, 3000, EDQUOT, 0, 0, EDQUOT, "Byla překročena kvóta místa na disku."},
        {"an I/O error at the close", 1 << 30, 3000, 0, EIO, 0, EIO, "Chyba při zápisu na zařízení."},
        {"the rename refused", 1 << 30, 3000, 0, 0, EACCES, EACCES, "Přístup byl odepřen."},
    };
    for (const Case& c : cases) {
        // Each failure runs over an existing file and over a new path, because keeping the old
        // file and leaving no new one are separate promises.
        for (const bool existing : {true, false}) {
            SCOPED_TRACE(std::string(c.name) + (existing ? ", over a file" : ", a new file"));
            QTemporaryDir dir;
            const QString path = dir.filePath("pic.jpg");
            const QByteArray old = "the good old picture";
            if (existing)
                WriteRaw(path, old);
            // The disk object lives to the end of the iteration, so the checks after the catch
            // also run under it.
            TFullDisk disk(c.room);
            disk.FailFsync = c.fsync;
            disk.FailClose = c.close;
            disk.FailRename = c.rename;
            try {
                WriteFileAtomically(path, Pattern(c.size));
                ADD_FAILURE() << "no error";
            } catch (const EFileWriteError& e) {
                // The full text joins the target path and the reason, and SystemError must carry
                // the injected error number unchanged.
                EXPECT_EQ(e.text(), QStringLiteral("Soubor \"%1\" nelze uložit: %2").arg(path, QString::fromUtf8(c.reason)));
                EXPECT_EQ(e.SystemError(), c.error);
            }
            // A new path must leave the folder empty and an existing one must leave only pic.jpg,
            // so no temporary file survives a failure.
            EXPECT_EQ(Entries(dir.path()), existing ? QStringList{"pic.jpg"} : QStringList());
            if (existing) {
                EXPECT_EQ(ReadAll(path), old);
            }
        }
    }
}

TEST(FileWriter, ReplacesThroughALinkAndKeepsPermissions)
{
    QTemporaryDir dir;
    const QString real = dir.filePath("real.xml");
    WriteRaw(real, "old");
    ::chmod(QFile::encodeName(real).constData(), 0640);
    ASSERT_TRUE(QFile::link(real, dir.filePath("link.xml")));

    // The write goes through the link name. The link must stay a link while the file it points to
    // gets the new content and keeps its 0640 mode.
    WriteFileAtomically(dir.filePath("link.xml"), "new");
    EXPECT_TRUE(QFileInfo(dir.filePath("link.xml")).isSymLink()) << "the link stays a link";
    EXPECT_EQ(ReadAll(real), "new");
    EXPECT_EQ(ModeOf(real), 0640u);

    // umask 022 makes the new file's mode predictable: 0666 & ~022 = 0644. The old mask is
    // restored right after the write.
    const mode_t mask = ::umask(022);
    WriteFileAtomically(dir.filePath("fresh.bin"), Pattern(70000));
    ::umask(mask);
    EXPECT_EQ(ReadAll(dir.filePath("fresh.bin")), Pattern(70000));
    EXPECT_EQ(ModeOf(dir.filePath("fresh.bin")), 0644u) << "a new file: 0666 less the umask";
    // No temporary file remains beside the three expected names after either write.
    EXPECT_EQ(Entries(dir.path()), (QStringList{"fresh.bin", "link.xml", "real.xml"}));
}

TEST(FileWriter, RefusesWhatItMayNotReplace)
{
    QTemporaryDir dir;
    WriteRaw(dir.filePath("ro.jpg"), "kept");
    ::chmod(QFile::encodeName(dir.filePath("ro.jpg")).constData(), 0444);
    QDir(dir.path()).mkdir("folder.jpg");
    ASSERT_TRUE(QFile::link(dir.filePath("nowhere"), dir.filePath("dangling.jpg")));
    const QStringList before = Entries(dir.path());

    struct Case {
        QString name;
        const char* reason;
    };
    // The name of 252 n's plus ".jpg" is 256 characters, one past the 255-byte limit for a file
    // name on Linux file systems. The read-only file and the dangling link get reasons of their
    // own rather than texts from FileErrorText's table.
    const Case cases[] = {
        {"ro.jpg", "soubor je jen pro čtení."},
        {"folder.jpg", "Na místě souboru je složka."},
        {QString(252, 'n') + ".jpg", "Název souboru je příliš dlouhý."},
        {"missing/pic.jpg", "Složka neexistuje."},
        {"dangling.jpg", "odkaz vede na soubor, který neexistuje."},
    };
    // Every refusal must leave the folder exactly as listed in before, and its message must
    // contain the path.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reason);
        const QString path = dir.filePath(c.name);
        try {
            WriteFileAtomically(path, "new");
            ADD_FAILURE() << "no error";
        } catch (const EFileWriteError& e) {
            EXPECT_EQ(e.Reason(), QString::fromUtf8(c.reason));
            EXPECT_TRUE(e.text().contains(path));
        }
        EXPECT_EQ(Entries(dir.path()), before);
    }
    // The read-only file keeps its content after the refused replacement.
    EXPECT_EQ(ReadAll(dir.filePath("ro.jpg")), "kept");
}

TEST(FileWriter, ErrorTextsInCzechWithTheSystemsTextForTheRest)
{
    const std::pair<int, const char*> cases[] = {
        {ENOSPC, "Na disku není místo."},           {EDQUOT, "Byla překročena kvóta místa na disku."},
        {EACCES, "Přístup byl odepřen."},           {EPERM, "Přístup byl odepřen."},
        {EROFS, "Disk je určen jen pro čtení."},    {EISDIR, "Na místě souboru je složka."},
        {ENAMETOOLONG, "Název souboru je příliš dlouhý."}, {ENOENT, "Složka neexistuje."},
        {EIO, "Chyba při zápisu na zařízení."},
    };
    for (const auto& [error, text] : cases)
        EXPECT_EQ(FileErrorText(error), QString::fromUtf8(text)) << error;
    // EXDEV has no entry of its own, so FileErrorText falls back to the C library's message
    // decoded as local 8-bit text.
    EXPECT_EQ(FileErrorText(EXDEV), QString::fromLocal8Bit(std::strerror(EXDEV)));
}

TEST(FileWriter, ANewFileTakesTheNextFreeNameAndReplacesNothing)
{
    QTemporaryDir dir;
    WriteRaw(dir.filePath("a.jpg"), "first");
    WriteRaw(dir.filePath("a_1.jpg"), "second");
    QDir(dir.path()).mkdir("b.jpg");

    // a.jpg and a_1.jpg are taken, so the counter goes to 2, and the suffix goes before the
    // extension.
    EXPECT_EQ(WriteNewFile(dir.path(), "a.jpg", "third"), dir.filePath("a_2.jpg"));
    // A folder named b.jpg counts as taken too.
    EXPECT_EQ(WriteNewFile(dir.path(), "b.jpg", "bee"), dir.filePath("b_1.jpg"));
    EXPECT_EQ(WriteNewFile(dir.path(), "plain", "p"), dir.filePath("plain"));
    // Without an extension the suffix goes at the end of the name.
    EXPECT_EQ(WriteNewFile(dir.path(), "plain", "q"), dir.filePath("plain_1"));
    EXPECT_EQ(ReadAll(dir.filePath("a.jpg")), "first");
    EXPECT_EQ(ReadAll(dir.filePath("a_1.jpg")), "second");
    EXPECT_EQ(ReadAll(dir.filePath("a_2.jpg")), "third");
    EXPECT_EQ(ReadAll(dir.filePath("plain")), "p");

    const QStringList before = Entries(dir.path());
    {
        TFullDisk disk(100);
        try {
            WriteNewFile(dir.path(), "c.jpg", Pattern(5000));
            ADD_FAILURE() << "no error";
        } catch (const EFileWriteError& e) {
            // For a new file the message names only the file name, plus the folder with native
            // separators, not the full path.
            EXPECT_EQ(e.text(), QStringLiteral("Soubor \"c.jpg\" nelze uložit do složky %1: Na disku není místo.")
                                    .arg(QDir::toNativeSeparators(dir.path())));
        }
    }
    // A missing folder throws as well, and neither this failure nor the full disk leaves a file
    // behind.
    EXPECT_THROW(WriteNewFile(dir.filePath("no such folder"), "c.jpg", "x"), EFileWriteError);
    EXPECT_EQ(Entries(dir.path()), before);
}

TEST(FileWriter, AReplacementTakesTheTargetsPlaceOnlyWhenCommitted)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("print.pdf");
    WriteRaw(path, "old print");
    ::chmod(QFile::encodeName(path).constData(), 0604);

    {
        // Dropping a replacement without Commit discards what was written to its temporary path
        // and leaves the target untouched.
        TFileReplacement part(path);
        WriteRaw(part.TemporaryPath(), "abandoned");
    }
    EXPECT_EQ(ReadAll(path), "old print");
    EXPECT_EQ(Entries(dir.path()), QStringList{"print.pdf"});

    for (const int step : {0, 1}) {
        SCOPED_TRACE(step == 0 ? "the flush fails" : "the rename fails");
        TFullDisk disk(1 << 30);
        (step == 0 ? disk.FailFsync : disk.FailRename) = step == 0 ? EIO : EACCES;
        {
            TFileReplacement part(path);
            WriteRaw(part.TemporaryPath(), "new print");
            EXPECT_THROW(part.Commit(), EFileWriteError);
        }
        EXPECT_EQ(ReadAll(path), "old print");
        EXPECT_EQ(Entries(dir.path()), QStringList{"print.pdf"});
    }

    TFileReplacement part(path);
    WriteRaw(part.TemporaryPath(), "new print");
    // Only a successful Commit puts the new content in place, with the target's 0604 mode kept and
    // no temporary file left.
    part.Commit();
    EXPECT_EQ(ReadAll(path), "new print");
    EXPECT_EQ(ModeOf(path), 0604u);
    EXPECT_EQ(Entries(dir.path()), QStringList{"print.pdf"});
}

// The kernel's own full disk, where a small file is the one whose failed flush went unnoticed before.
TEST(FileWriter, ARealFullFileSystem)
{
    QTemporaryDir mountPoint;
    const QByteArray where = QFile::encodeName(mountPoint.path());
    // Mounting needs privileges the test may not have, and without them the test is skipped rather
    // than failed.
    if (::mount("lumivo-test", where.constData(), "tmpfs", 0, "size=64k") != 0)
        GTEST_SKIP() << "cannot mount a small tmpfs here: " << std::strerror(errno);
    // Declared after mountPoint, so it is destroyed first and the tmpfs is unmounted before
    // QTemporaryDir removes the folder.
    struct Unmount {
        QByteArray where;
        ~Unmount() { ::umount(where.constData()); }
    } unmount{where};

    const QString path = mountPoint.filePath("good.jpg");
    WriteRaw(path, Pattern(1000));
    {
        // Fill what is left.
        QFile filler(mountPoint.filePath("filler"));
        ASSERT_TRUE(filler.open(QIODevice::WriteOnly));
        const QByteArray block(4096, 'f');
        // At most 64 blocks of 4096 bytes, 256 KiB, which is more than the 64k file system holds.
        // The loop therefore ends at the first short write or failed flush.
        for (int i = 0; i < 64 && filler.write(block) == block.size() && filler.flush(); ++i) {
        }
    }
    // A small size, the case named in the comment above the test, and one far above the whole 64k
    // file system.
    for (const qsizetype size : {2000, 200000}) {
        SCOPED_TRACE(size);
        try {
            // Dropping the first byte makes the new content differ from Pattern(1000) from its
            // first byte on, so a partial write over the old file would show.
            WriteFileAtomically(path, Pattern(size).mid(1));
            ADD_FAILURE() << "no error";
        } catch (const EFileWriteError& e) {
            EXPECT_EQ(e.Reason(), QStringLiteral("Na disku není místo."));
        }
        EXPECT_EQ(ReadAll(path), Pattern(1000));
        EXPECT_EQ(Entries(mountPoint.path()), (QStringList{"filler", "good.jpg"}));
    }
}

} // namespace
} // namespace lumivo::platform
