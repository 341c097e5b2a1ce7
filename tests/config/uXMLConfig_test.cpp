/*
 * Exercises TXMLConfigFile, an XML-backed settings store, through its public calls. Each test
 * builds a file in a fresh TTempHome, constructs the store over it, moves between keys with
 * OpenKey and CloseKey, reads or writes attribute values, and then checks the exact bytes on disk
 * or from Serialize(). Together the tests pin down the store's output form: a declaration line,
 * CRLF line ends, two-space indent, quoted attributes and self-closed empty elements. They also
 * cover when AutoSave writes, how loading treats foreign or damaged input, and that a failed or
 * interrupted save leaves the previous file intact. Failures are observed as thrown Error objects,
 * or through a TRecordingPresenter installed with TScopedPresenter.
 */
#include "config/core/uXMLConfig.h"

#include "platform/core/Error.h"
#include "platform/core/ProgramMessage.h"
#include "tests/support/TempHome.h"
#include "tests/config/Printers.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <csignal>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace lumivo::config {
namespace {

using test::TTempHome;

// Declaration line the store writes for new files and for loaded files that had none; most
// expected outputs are built as kDecl, CRLF, then the root.
const QByteArray kDecl = "<?xml version='1.0' encoding='ISO-8859-1' ?>";

// Joins lines with CRLF and adds no trailing separator, which matches the store's output ending
// right after the closing root tag; {"a","b"} gives "a\r\nb".
QByteArray Lines(std::initializer_list<const char*> lines)
{
    QByteArray out;
    for (const char* l : lines) {
        // The separator goes before every line except the first, so an empty list yields an empty
        // array and a single line comes back unchanged.
        if (!out.isEmpty())
            out += "\r\n";
        out += l;
    }
    return out;
}

// Returns the raw bytes, or an empty array when the file cannot be opened, so a missing file
// compares as empty instead of aborting the test.
QByteArray ReadAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Hidden files are included so a leftover dot-named temporary from an interrupted save would show
// up in the listing comparisons.
QStringList FilesIn(const QString& folder) { return QDir(folder).entryList(QDir::Files | QDir::Hidden); }

// Only destruction, with AutoSave at its default, writes the file; a new document is the
// declaration plus a self-closed root named by the second constructor argument.
TEST(XMLConfigSave, NewDocumentIsDeclarationAndEmptyRoot)
{
    TTempHome home;
    const QString path = home.file("config.xml");
    {
        TXMLConfigFile xml(path, "XML");
        EXPECT_FALSE(QFileInfo::exists(path)); // construction never writes
    }
    EXPECT_EQ(ReadAll(path), kDecl + "\r\n<XML/>");
}

// With AutoSave off nothing reaches disk until the single Save. LiveImage, Config and
// CaptureDevice are still open at that point and save as they stand. The expected text shows
// attributes in write order, booleans written as True, and Print self-closed although it was
// opened and closed explicitly.
TEST(XMLConfigSave, WritesExactFormOfTheBuiltDocument)
{
    TTempHome home;
    const QString path = home.file("config.xml");
    TXMLConfigFile xml(path, "XML");
    xml.AutoSave = false;
    xml.OpenKey("Lumivo", true);
    xml.OpenKey("General", true);
    xml.WriteValue("Profile", 2);
    xml.WriteValue("PicOnCard", true);
    // The apostrophes inside this value are why the expected output wraps CapSource in double
    // quotes.
    xml.WriteValue("CapSource", "Karta 'A'");
    xml.WriteValue("VideoFormat", -16);
    xml.CloseKey();
    xml.OpenKey("Print", true);
    xml.CloseKey();
    xml.CloseKey();
    xml.OpenKey("CaptureDevice", true);
    xml.OpenKey("Config", true);
    xml.OpenKey("LiveImage", true);
    xml.WriteValue("Width", 352);
    xml.Save();
    EXPECT_EQ(ReadAll(path), Lines({"<?xml version='1.0' encoding='ISO-8859-1' ?>",
                                    "<XML>",
                                    "  <Lumivo>",
                                    "    <General Profile='2' PicOnCard='True' CapSource=\"Karta 'A'\" VideoFormat='-16'/>",
                                    "    <Print/>",
                                    "  </Lumivo>",
                                    "  <CaptureDevice>",
                                    "    <Config>",
                                    "      <LiveImage Width='352'/>",
                                    "    </Config>",
                                    "  </CaptureDevice>",
                                    "</XML>"}));
}

// Files in the store's own form load and save back to the same bytes.
TEST(XMLConfigSave, OwnFormRoundTripsByteForByte)
{
    // The cases cover a non-default declaration kept verbatim, text content, CDATA, an empty
    // attribute, double quotes around a value holding an apostrophe, repeated sibling names and
    // raw high bytes in a value.
    const QByteArray cases[] = {
        kDecl + "\r\n<XML/>",
        Lines({"<?xml version='1.1' encoding='UTF-8' ?>", "<Root a='1'>", "  <B/>", "</Root>"}),
        Lines({"<?xml version='1.0' encoding='ISO-8859-1' ?>", "<XML>text", "  <A x=\"it's\" y=''/>",
               "  <T>plain words</T>", "  <C><![CDATA[a < b > c]]></C>", "</XML>"}),
        Lines({"<?xml version='1.0' encoding='ISO-8859-1' ?>", "<XML>", "  <A>", "    <B>", "      <C n='\xE9\xE8'/>",
               "    </B>", "  </A>", "  <A/>", "</XML>"}),
    };
    for (const QByteArray& file : cases) {
        SCOPED_TRACE(file.toStdString());
        TTempHome home;
        const QString path = home.write("config.xml", file);
        TXMLConfigFile xml(path, "XML");
        xml.AutoSave = false;
        // Serialize is compared before Save, so a mismatch shows whether the in-memory form or the
        // file write diverged.
        EXPECT_EQ(xml.Serialize(), file);
        xml.Save();
        EXPECT_EQ(ReadAll(path), file);
    }
}

// What other writers may produce is read and saved in the store's form.
TEST(XMLConfigLoad, AcceptsOtherWritersForms)
{
    struct Case {
        const char* name;
        QByteArray input;
        QByteArray saved;
    };
    // Each case shows one normalisation. LF becomes CRLF, double quotes become single, spacing
    // around '=' and before '/>' is dropped, and comments and processing instructions vanish. A
    // byte order mark is removed, the root name comes from the file and not from the constructor's
    // "XML", text is trimmed, an explicit empty end tag collapses to '/>', and a tab separates
    // attributes.
    const Case cases[] = {
        {"no declaration, LF, double quotes, spaces around =",
         "<XML>\n  <A  x = \"1\"   y='2' />\n</XML>\n", kDecl + "\r\n<XML>\r\n  <A x='1' y='2'/>\r\n</XML>"},
        {"comments and processing instructions",
         "<?xml version=\"1.0\"?><!-- c --><XML><?pi x?><!-- <A/> --><B/></XML>",
         "<?xml version='1.0' encoding='ISO-8859-1' ?>\r\n<XML>\r\n  <B/>\r\n</XML>"},
        {"byte order mark and other root name", "\xEF\xBB\xBF<Cfg><A/></Cfg>", kDecl + "\r\n<Cfg>\r\n  <A/>\r\n</Cfg>"},
        {"text trimmed, explicit end tag of empty element", "<XML>  hi  <A></A></XML>",
         kDecl + "\r\n<XML>hi\r\n  <A/>\r\n</XML>"},
        {"tab between attributes and '>' inside a quoted value", "<XML><A\tv='a>b'\tw=\"c\"/></XML>",
         kDecl + "\r\n<XML>\r\n  <A v='a>b' w='c'/>\r\n</XML>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TTempHome home;
        TXMLConfigFile xml(home.write("config.xml", c.input), "XML");
        xml.AutoSave = false;
        // The damage text is streamed so a failure shows why the loader rejected input it should
        // accept.
        EXPECT_FALSE(xml.Damaged()) << xml.Damage().toStdString();
        EXPECT_EQ(xml.Serialize(), c.saved);
    }
}

// Files that parse to their end, in forms other writers produce; saving them writes the store's own form.
TEST(XMLConfigLoad, WholeFilesAreNotDamaged)
{
    struct Case {
        const char* name;
        QByteArray input;
        QByteArray saved;
    };
    // An empty or whitespace-only file yields a fresh document, and a lone declaration keeps its
    // encoding. A comment after the root is allowed. A version value containing an apostrophe,
    // which the single-quoted form cannot hold, is replaced by 1.0 while the encoding survives.
    const Case cases[] = {
        {"empty", "", kDecl + "\r\n<XML/>"},
        {"only spaces", " \r\n", kDecl + "\r\n<XML/>"},
        {"only a declaration", "<?xml version='1.0' encoding='UTF-8' ?>",
         "<?xml version='1.0' encoding='UTF-8' ?>\r\n<XML/>"},
        {"comments and spaces after the root", "<XML><A/></XML>\r\n<!-- note -->\r\n",
         kDecl + "\r\n<XML>\r\n  <A/>\r\n</XML>"},
        {"declaration with quotes it cannot carry", "<?xml version=\"1'0\" encoding='x'?><XML/>",
         "<?xml version='1.0' encoding='x' ?>\r\n<XML/>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TTempHome home;
        const QString path = home.write("config.xml", c.input);
        TXMLConfigFile xml(path, "XML");
        EXPECT_FALSE(xml.Damaged()) << xml.Damage().toStdString();
        // Close saves here because AutoSave is left on, which is what writes the converted form
        // checked next.
        xml.Close();
        EXPECT_EQ(ReadAll(path), c.saved);
    }
}

// A file that does not parse to its end is damaged: what came before the fault reads, and no save writes over
// it, since everything after the fault would be lost.
TEST(XMLConfigLoad, DamagedFilesAreReadAsFarAsTheyParseAndNeverWrittenOver)
{
    struct Case {
        const char* name;
        QByteArray input;
        int line;    // where the fault is reported
        int profile; // General/Profile as read, 1 when the fault comes first
    };
    const Case cases[] = {
        {"truncated mid-tag", "<XML><General Profile='2' CameraType='3' Pic", 1, 2},
        {"truncated inside a value", "<XML>\r\n<General Profile='2' y='abc", 2, 2},
        {"cut off after an element", "<XML>\r\n  <General Profile='2'/>\r\n", 3, 2},
        {"unterminated comment early",
         "<XML>\r\n  <!-- <General Profile='3'/>\r\n  <General Profile='2'/>\r\n  <Folders SaveFolder='/x'/>\r\n</XML>", 2,
         1},
        {"mismatched end tag", "<XML><General Profile='2'><B/></C><D/></General></XML>", 1, 2},
        {"attribute without a value", "<XML><General Profile='2' broken><B/></General></XML>", 1, 2},
        {"a tag cut off before its name", "<X><", 1, 1},
        {"an empty tag", "<XML><General Profile='2'/><></XML>", 1, 2},
        {"a second root", "<XML><General Profile='2'/></XML>\r\n<XML/>", 2, 2},
        {"text outside the root", "<XML><General Profile='2'/></XML> tail", 1, 2},
        {"CDATA outside the root", "<![CDATA[x]]><XML/>", 1, 1},
    };
    // The presenter collects what the store shows in place of throwing, so messages can be counted
    // after the loop.
    TRecordingPresenter rec;
    TScopedPresenter scope(&rec);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TTempHome home;
        const QString path = home.write("config.xml", c.input);
        {
            TXMLConfigFile xml(path, "XML");
            ASSERT_TRUE(xml.Damaged());
            EXPECT_TRUE(xml.Damage().contains(QStringLiteral("poškozený (chyba na řádku %1)").arg(c.line)))
                << xml.Damage().toStdString();
            EXPECT_TRUE(xml.Damage().contains(path));
            // Opening with create does not throw on a damaged document; where General was never
            // parsed, as in "<X><", the read below yields the default.
            xml.OpenKey("General", true);
            EXPECT_EQ(xml.ReadInteger("Profile", 1), c.profile);
            try {
                // A value write triggers a save, and on a damaged document that save throws an
                // Error whose text is checked instead of replacing the file.
                xml.WriteValue("Profile", 3);
                ADD_FAILURE() << "written over";
            } catch (const Error& e) {
                EXPECT_TRUE(e.text().contains(QStringLiteral("nepřepíše"))) << e.text().toStdString();
            }
            // An element without a name would save as "</>", which the next load takes for an end tag.
            EXPECT_FALSE(xml.Serialize().contains("</>"));
            EXPECT_FALSE(xml.Serialize().contains("<>"));
        } // destruction with AutoSave does not write either; it says why
        // Checked after the store is destroyed, so the destructor path is covered as well; no
        // temporary may remain beside the original.
        EXPECT_EQ(ReadAll(path), c.input);
        EXPECT_EQ(FilesIn(home.path()), QStringList{"config.xml"});
    }
    // Exactly one presented message per damaged file is expected over the whole loop.
    EXPECT_EQ(rec.Messages.size(), std::size(cases));
}

// Nesting deeper than the store reads and UTF-16 text are kept like any damaged file.
TEST(XMLConfigLoad, DeepAndUtf16FilesAreKeptAsTheyAre)
{
    // 1001 nested <a> elements below the root go past the thousand-level limit named in the damage
    // text.
    QByteArray deep = "<XML>";
    for (int i = 0; i < 1001; ++i)
        deep += "<a>";
    for (int i = 0; i < 1001; ++i)
        deep += "</a>";
    deep += "</XML>";
    const QString text = QStringLiteral("<?xml version='1.0' encoding='UTF-16'?><XML><General Profile='2'/></XML>");
    QByteArray utf16le = "\xFF\xFE";
    QByteArray utf16be = "\xFE\xFF";
    QByteArray noMark;
    // The ASCII-only text is encoded by hand: little-endian puts the low byte first, big-endian
    // the high byte first, each after its byte order mark, and the third copy is little-endian
    // with no mark.
    for (QChar ch : text) {
        utf16le += char(ch.unicode() & 0xFF);
        utf16le += char(ch.unicode() >> 8);
        utf16be += char(ch.unicode() >> 8);
        utf16be += char(ch.unicode() & 0xFF);
        noMark += char(ch.unicode() & 0xFF);
        noMark += char(ch.unicode() >> 8);
    }
    struct Case {
        const char* name;
        QByteArray input;
        const char* reason;
    };
    const Case cases[] = {
        {"deeper than a thousand levels", deep, "hlouběji než 1000 úrovní"},
        {"UTF-16 little-endian", utf16le, "UTF-16"},
        {"UTF-16 big-endian", utf16be, "UTF-16"},
        {"UTF-16 without a byte order mark", noMark, "UTF-16"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TTempHome home;
        const QString path = home.write("config.xml", c.input);
        TXMLConfigFile xml(path, "XML");
        xml.AutoSave = false;
        // The damage text names the reason, and Save throws rather than writing, so the input
        // bytes remain on disk unchanged.
        EXPECT_TRUE(xml.Damage().contains(QString::fromUtf8(c.reason))) << xml.Damage().toStdString();
        EXPECT_THROW(xml.Save(), Error);
        EXPECT_EQ(ReadAll(path), c.input);
    }
}

// Loads a megabyte of pseudo-random bytes, 200000 unclosed <a> tags and a 10 MiB attribute. Each
// must load without crashing, and reads fall back to defaults where nothing usable was parsed.
TEST(XMLConfigLoad, GarbageDeepNestingAndHugeAttributeLoadWithoutHarm)
{
    TTempHome home;
    QByteArray garbage;
    // The formula mixes the index with its higher bits so the bytes vary yet repeat identically on
    // every run; no particular content is expected.
    for (unsigned i = 0; i < 1u << 20; ++i)
        garbage += char((i * 7919u + (i >> 7) * 31u + 13u) % 256u);
    {
        TXMLConfigFile xml(home.write("garbage.xml", garbage), "XML");
        xml.AutoSave = false;
        EXPECT_EQ(xml.ReadInteger("Profile", 1), 1);
        xml.OpenKey("Lumivo", true);
        EXPECT_EQ(xml.ReadString("x", "d"), "d");
        // Whatever was recovered, Serialize still produces the default declaration followed by
        // some element.
        EXPECT_TRUE(xml.Serialize().startsWith(kDecl + "\r\n<"));
    }
    QByteArray deep;
    for (int i = 0; i < 200000; ++i)
        deep += "<a>";
    {
        TXMLConfigFile xml(home.write("deep.xml", deep), "XML");
        xml.AutoSave = false;
        // The file has no separate root, so the outermost <a> becomes the root, and CurrentName
        // reports it because the store starts positioned there.
        EXPECT_EQ(xml.CurrentName(), "a");
        EXPECT_TRUE(xml.OpenKey("a", false));
        // Read up to a thousand levels, written back without recursion.
        EXPECT_EQ(xml.Serialize().count("<a>"), 999);
        // 999 opened elements plus one self-closed innermost element make the thousand levels
        // kept; the remaining levels of the 200000 are dropped.
        EXPECT_EQ(xml.Serialize().count("<a/>"), 1);
    }
    // The file loads, so 10 MiB plus the wrapping tags is below kMaxSettingsFileSize.
    const QByteArray big(10 * 1024 * 1024, 'x');
    TXMLConfigFile xml(home.write("big.xml", "<XML><A v='" + big + "' w='2'/></XML>"), "XML");
    xml.AutoSave = false;
    ASSERT_TRUE(xml.OpenKey("A", false));
    EXPECT_EQ(xml.ReadBytes("v", {}), big);
    // A non-numeric value returns the default, and w still reads 2, so scanning did not stop
    // inside the huge value.
    EXPECT_EQ(xml.ReadInteger("v", 5), 5);
    EXPECT_EQ(xml.ReadInteger("w", 0), 2);
}

// A failed OpenKey leaves the current key unchanged, and creating appends after existing children,
// so the new General is saved after Lumivo.
TEST(XMLConfigKeys, OpenKeyFindsCreatesAndClimbs)
{
    TTempHome home;
    const QString path = home.write("config.xml", "<XML><general a='1'/><Lumivo><General/></Lumivo></XML>");
    TXMLConfigFile xml(path, "XML");
    xml.AutoSave = false;

    EXPECT_FALSE(xml.OpenKey("Print", false));
    EXPECT_EQ(xml.CurrentName(), "XML");

    // Case-sensitive: "general" is not "General"; creating appends a second element.
    EXPECT_FALSE(xml.OpenKey("General", false));
    EXPECT_TRUE(xml.OpenKey("General", true));
    EXPECT_EQ(xml.CurrentName(), "General");
    xml.CloseKey();
    // Lookup is relative to the current key: after CloseKey returned to the root, Lumivo is found
    // there and General inside it.
    EXPECT_TRUE(xml.OpenKey("Lumivo", false));
    EXPECT_TRUE(xml.OpenKey("General", false));
    EXPECT_TRUE(xml.OpenKey("", false)); // empty name goes back to the root
    EXPECT_EQ(xml.CurrentName(), "XML");
    xml.CloseKey();
    EXPECT_EQ(xml.CurrentName(), "XML"); // stays on the root at the root
    EXPECT_TRUE(xml.OpenKey("Print", true));
    EXPECT_FALSE(QFileInfo(path).size() == 0);
    EXPECT_EQ(ReadAll(path), "<XML><general a='1'/><Lumivo><General/></Lumivo></XML>"); // nothing written yet
    // Saved order is document order: the lowercase general stays first, and the appended General
    // and Print come last.
    xml.Save();
    EXPECT_EQ(ReadAll(path), Lines({"<?xml version='1.0' encoding='ISO-8859-1' ?>", "<XML>", "  <general a='1'/>",
                                    "  <Lumivo>", "    <General/>", "  </Lumivo>", "  <General/>", "  <Print/>",
                                    "</XML>"}));
}

// With AutoSave on, CloseKey, OpenKey with an empty name and destruction each save; with it off,
// only a value write saves.
TEST(XMLConfigKeys, WhenTheFileIsWritten)
{
    TTempHome home;
    const QString path = home.file("config.xml");
    {
        TXMLConfigFile xml(path, "XML");
        xml.OpenKey("A", true);
        // Creating a key changes only memory; the file appears at the following close.
        EXPECT_FALSE(QFileInfo::exists(path));
        xml.CloseKey(); // AutoSave on
        EXPECT_EQ(ReadAll(path), kDecl + "\r\n<XML>\r\n  <A/>\r\n</XML>");
        xml.OpenKey("B", true);
        xml.OpenKey("", false); // closes, and so saves
        EXPECT_TRUE(ReadAll(path).contains("<B/>"));
        xml.OpenKey("C", true);
    } // destruction saves
    EXPECT_TRUE(ReadAll(path).contains("<C/>"));
    {
        TXMLConfigFile xml(path, "XML");
        xml.AutoSave = false;
        xml.OpenKey("D", true);
        xml.CloseKey();
        EXPECT_FALSE(ReadAll(path).contains("<D/>"));
        xml.OpenKey("E", true);
        xml.WriteValue("v", 1); // a write saves whatever AutoSave says
        EXPECT_TRUE(ReadAll(path).contains("<E v='1'/>"));
        xml.OpenKey("F", true);
    }
    // F was created after the last value write and AutoSave is off, so the destructor drops it
    // unsaved.
    EXPECT_FALSE(ReadAll(path).contains("<F/>"));
}

// Lookup ignores ASCII case, but a write to an existing name keeps its stored spelling, so PROFILE
// updates Profile in place. New names append at the end, and index reads outside 0 to
// ValueCount()-1 return the given default.
TEST(XMLConfigValues, AttributeNamesIgnoreAsciiCase)
{
    TTempHome home;
    const QString path = home.write("config.xml", "<XML><G Profile='1' x='a'/></XML>");
    TXMLConfigFile xml(path, "XML");
    xml.AutoSave = false;
    ASSERT_TRUE(xml.OpenKey("G", false));
    EXPECT_EQ(xml.ReadString("profile", "d"), "1");
    xml.WriteString("PROFILE", "2");
    xml.WriteString("x", "a"); // same value again: still one attribute
    xml.WriteString("New", "n");
    EXPECT_EQ(xml.ValueCount(), 3);
    EXPECT_EQ(ReadAll(path), kDecl + "\r\n<XML>\r\n  <G Profile='2' x='a' New='n'/>\r\n</XML>");
    EXPECT_EQ(xml.ReadNameAt(0, "-"), "Profile");
    EXPECT_EQ(xml.ReadValueAt(2, "-"), "n");
    EXPECT_EQ(xml.ReadNameAt(3, "-"), "-");
    EXPECT_EQ(xml.ReadValueAt(-1, "-"), "-");
}

TEST(XMLConfigValues, TypedReads)
{
    TTempHome home;
    const QString path = home.write(
        "config.xml",
        "<XML><V t='True' f='False' m1='-1' one='1' zero='0' lower='true' ten='10' w='word' e=''"
        " n12='12' n5='-5' plus='+7' big='2147483648' min='-2147483648' sp=' 3' hex='0x10'/></XML>");
    TXMLConfigFile xml(path, "XML");
    xml.AutoSave = false;
    ASSERT_TRUE(xml.OpenKey("V", false));

    struct BoolCase {
        const char* name;
        bool def;
        bool expected;
    };
    // Only 'True' and '-1' read as true; any other present value, including 'true' and '1', reads
    // false, and the default applies only when the attribute is absent.
    const BoolCase bools[] = {{"t", false, true},     {"f", true, false},    {"m1", false, true},
                              {"one", true, false},   {"zero", true, false}, {"lower", true, false},
                              {"ten", true, false},   {"w", true, false},    {"missing", true, true},
                              {"missing", false, false}};
    for (const BoolCase& c : bools) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(xml.ReadBool(c.name, c.def), c.expected);
    }

    struct IntCase {
        const char* name;
        int expected;
    };
    // An optional sign and decimal digits within the 32-bit range parse. A leading space, a hex
    // prefix, an empty value, a word and 2147483648 all give the default, while -2147483648 is
    // accepted.
    const IntCase ints[] = {{"n12", 12}, {"n5", -5},        {"plus", 7},           {"e", 99},  {"w", 99},
                            {"big", 99}, {"min", INT32_MIN}, {"sp", 99}, {"hex", 99}, {"missing", 99}};
    for (const IntCase& c : ints) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(xml.ReadInteger(c.name, 99), c.expected);
    }
    EXPECT_EQ(xml.ReadString("e", "d"), ""); // present but empty is not the default
    EXPECT_EQ(xml.ReadString("missing", "d"), "d");
}

// Values the plain form cannot carry are escaped; every value reads back as written.
TEST(XMLConfigValues, AwkwardValuesRoundTrip)
{
    struct Case {
        QString value;
        QByteArray written;
    };
    // Single quotes are used unless the value has an apostrophe and no double quote; with both,
    // the apostrophe becomes &apos;. '<', '>' and a lone '&' stay raw, but '&' starting
    // entity-like text becomes &amp; so it reads back literally. Non-ASCII text is written as
    // UTF-8.
    const Case cases[] = {
        {"C:\\Obrázky\\Mikroskop", "'C:\\Obr\xC3\xA1zky\\Mikroskop'"},
        {"it's", "\"it's\""},
        {"say \"hi\"", "'say \"hi\"'"},
        {"a > b < c", "'a > b < c'"},
        {"A & B", "'A & B'"},
        {"both ' and \"", "'both &apos; and \"'"},
        {"literal &amp; here", "'literal &amp;amp; here'"},
        {"&lt;&#60;", "'&amp;lt;&amp;#60;'"},
        {"", "''"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value.toStdString());
        TTempHome home;
        const QString path = home.file("config.xml");
        {
            TXMLConfigFile xml(path, "XML");
            xml.AutoSave = false;
            xml.OpenKey("K", true);
            xml.WriteString("v", c.value);
            // A second attribute after the awkward one checks that the reader resumes correctly
            // past the escaped value.
            xml.WriteString("after", "1");
        }
        EXPECT_EQ(ReadAll(path), kDecl + "\r\n<XML>\r\n  <K v=" + c.written + " after='1'/>\r\n</XML>");
        TXMLConfigFile back(path, "XML");
        back.AutoSave = false;
        ASSERT_TRUE(back.OpenKey("K", false));
        EXPECT_EQ(back.ReadString("v", "?"), c.value);
        EXPECT_EQ(back.ReadInteger("after", 0), 1);
    }
}

// Values another program wrote in ISO-8859-1 read as that text and keep their bytes through every save that
// does not change them; UTF-8, which the program writes, reads as UTF-8.
TEST(XMLConfigValues, BytesAreKeptAsStored)
{
    TTempHome home;
    // n holds two ISO-8859-1 bytes, u holds a valid UTF-8 sequence, and f mixes ASCII with one
    // ISO-8859-1 byte, so both decodings are exercised.
    const QByteArray latin = "<XML><A n='\xE8\xE1' u='\xC4\x8D' f='/home/x/Obr\xE1zky'/></XML>";
    const QString path = home.write("config.xml", latin);
    TXMLConfigFile xml(path, "XML");
    xml.AutoSave = false;
    ASSERT_TRUE(xml.OpenKey("A", false));
    EXPECT_EQ(xml.ReadBytes("n", {}), QByteArray("\xE8\xE1"));
    EXPECT_EQ(xml.ReadString("n", {}), QString::fromUtf8("èá"));
    EXPECT_EQ(xml.ReadValueAt(2, {}), QString::fromUtf8("/home/x/Obrázky"));
    EXPECT_EQ(xml.ReadString("u", {}), QString::fromUtf8("č"));
    // Each value written back as it reads.
    for (int i = 0; i < xml.ValueCount(); ++i)
        xml.WriteString(xml.ReadNameAt(i, {}), xml.ReadValueAt(i, {}));
    xml.WriteBytes("m", "\xFF");
    // Rewriting each value with the text it reads leaves every byte sequence as loaded, and
    // WriteBytes stores m as the raw byte given.
    EXPECT_EQ(ReadAll(path),
              kDecl + "\r\n<XML>\r\n  <A n='\xE8\xE1' u='\xC4\x8D' f='/home/x/Obr\xE1zky' m='\xFF'/>\r\n</XML>");
    // A changed value is written as UTF-8.
    xml.WriteString("n", QString::fromUtf8("é"));
    EXPECT_EQ(xml.ReadBytes("n", {}), QByteArray("\xC3\xA9"));
}

// A save that cannot complete raises a clear error and leaves the previous file exactly as it was.
TEST(XMLConfigFailures, FailedSavesLeaveTheOldFile)
{
    // Four ways a load or save can fail; each error text is checked, and the final listing shows
    // no temporary survived any of them.
    TTempHome home;
    const QByteArray old = kDecl + "\r\n<XML>\r\n  <A v='old'/>\r\n</XML>";

    {
        SCOPED_TRACE("read-only file");
        const QString path = home.write("ro.xml", old);
        // With write permission removed, the save that WriteString triggers must throw and keep
        // the old contents.
        QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::ReadGroup);
        TXMLConfigFile xml(path, "XML");
        xml.OpenKey("A", false);
        try {
            xml.WriteString("v", "new");
            FAIL() << "no error";
        } catch (const Error& e) {
            EXPECT_TRUE(e.text().contains("nelze uložit")) << e.text().toStdString();
            EXPECT_TRUE(e.text().contains(path));
        }
        EXPECT_EQ(ReadAll(path), old);
        // Turned off so the destructor does not attempt another save of the read-only file.
        xml.AutoSave = false;
    }
    {
        SCOPED_TRACE("folder is a file");
        const QString notFolder = home.write("plain", "x");
        // A path whose parent is a regular file cannot be saved.
        TXMLConfigFile xml(notFolder + "/config.xml", "XML");
        xml.AutoSave = false;
        EXPECT_THROW(xml.Save(), Error);
    }
    {
        SCOPED_TRACE("missing folder");
        TXMLConfigFile xml(home.file("no/such/config.xml"), "XML");
        // Close saves and throws, and the missing folders are not created along the way.
        EXPECT_THROW(xml.Close(), Error);
        EXPECT_FALSE(QFileInfo::exists(home.file("no")));
        TRecordingPresenter presenter;
        TScopedPresenter scope(&presenter);
        {
            TXMLConfigFile unclosed(home.file("no/such/config.xml"), "XML");
        } // a destructor cannot raise: the failure is shown instead
        ASSERT_EQ(presenter.Messages.size(), 1u);
        EXPECT_EQ(presenter.Messages[0].Kind, mkError);
        EXPECT_TRUE(presenter.Messages[0].Text.contains("nelze uložit"));
    }
    {
        SCOPED_TRACE("a folder in place of the file");
        QDir(home.path()).mkdir("dir.xml");
        try {
            // A directory in place of the file fails at construction, with a read error and not a
            // save error.
            TXMLConfigFile xml(home.file("dir.xml"), "XML");
            FAIL() << "no error";
        } catch (const Error& e) {
            EXPECT_TRUE(e.text().contains("nelze přečíst")) << e.text().toStdString();
        }
    }
    // dir.xml is a directory and so absent from this file-only listing.
    EXPECT_EQ(FilesIn(home.path()), QStringList({"plain", "ro.xml"})); // no temporary files left
}

TEST(XMLConfigFailures, WriteFailureMidFileLeavesTheOldFile)
{
    TTempHome home;
    const QByteArray old = kDecl + "\r\n<XML>\r\n  <A v='old'/>\r\n</XML>";
    const QString path = home.write("config.xml", old);
    TXMLConfigFile xml(path, "XML");
    xml.AutoSave = false;
    xml.OpenKey("A", false);

    // The file-size limit makes write() fail part way, as a full disk does.
    struct sigaction ignore {}, previousAction {};
    // Exceeding the size limit normally delivers SIGXFSZ, which ends the process; ignoring it
    // turns the overrun into a failed write the store must report.
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGXFSZ, &ignore, &previousAction);
    rlimit previous {};
    getrlimit(RLIMIT_FSIZE, &previous);
    // Only the soft limit is lowered, so the process can raise it back below without privileges.
    rlimit small = previous;
    small.rlim_cur = 100;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    bool raised = false;
    try {
        xml.WriteString("v", QString(1000, 'n'));
    } catch (const Error& e) {
        raised = true;
        EXPECT_TRUE(e.text().contains("nelze uložit"));
    }
    // The limit and handler are restored before the remaining checks, so the next Save and later
    // tests run unconstrained.
    setrlimit(RLIMIT_FSIZE, &previous);
    sigaction(SIGXFSZ, &previousAction, nullptr);

    EXPECT_TRUE(raised);
    EXPECT_EQ(ReadAll(path), old);
    EXPECT_EQ(FilesIn(home.path()), QStringList({"config.xml"}));
    xml.Save(); // and the next save goes through
    EXPECT_TRUE(ReadAll(path).contains(QByteArray(1000, 'n')));
}

TEST(XMLConfigFailures, SaveKeepsPermissions)
{
    TTempHome home;
    const QString path = home.write("config.xml", "<XML/>");
    const auto perms = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup;
    QFile::setPermissions(path, perms);
    TXMLConfigFile xml(path, "XML");
    xml.OpenKey("A", true);
    xml.WriteValue("v", 1);
    // The mask 0x7077 keeps the owner, group and other bits and drops Qt's ReadUser, WriteUser and
    // ExeUser bits, which describe the current user's access and not the stored mode.
    EXPECT_EQ(QFile::permissions(path) & 0x7077, perms);
    EXPECT_EQ(ReadAll(path), kDecl + "\r\n<XML>\r\n  <A v='1'/>\r\n</XML>");
}

TEST(XMLConfigFailures, SaveThroughALinkReplacesItsTarget)
{
    TTempHome home;
    QDir(home.path()).mkdir("real");
    const QString real = home.write("real/config.xml", "<XML/>");
    const QString link = home.file("config.xml");
    ASSERT_TRUE(QFile::link(real, link));
    TXMLConfigFile xml(link, "XML");
    xml.OpenKey("A", true);
    xml.WriteValue("v", 1);
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_EQ(ReadAll(real), kDecl + "\r\n<XML>\r\n  <A v='1'/>\r\n</XML>");
    // The target's folder holds only the new file, so no temporary was left beside it, and the
    // link itself stays a link.
    EXPECT_EQ(FilesIn(home.file("real")), QStringList({"config.xml"}));

    QFile::remove(real); // a dangling link is not replaced by a file
    EXPECT_THROW(xml.Save(), Error);
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    // AutoSave off so the destructor does not repeat the failing save.
    xml.AutoSave = false;
}

// A process killed at any moment of a save leaves either the old file or the new one, never a part.
TEST(XMLConfigFailures, KilledMidSaveLeavesAWholeFile)
{
    TTempHome home;
    const QString path = home.file("config.xml");
    const QByteArray big(512 * 1024, 'z');
    {
        TXMLConfigFile xml(path, "XML");
        xml.OpenKey("Keep", true);
        xml.WriteValue("setting", 42);
    }
    const QByteArray before = ReadAll(path);
    // Each round kills the child 15 ms later than the last, starting at 20 ms, so the kill lands
    // at different points of a save.
    for (int round = 0; round < 5; ++round) {
        // The child never leaves its write loop, so only SIGKILL ends it.
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            TXMLConfigFile xml(path, "XML");
            xml.AutoSave = false;
            xml.OpenKey("Keep", false);
            // Appending i makes every write carry a different value, so each iteration writes a
            // new version of the file.
            for (int i = 0;; ++i)
                xml.WriteBytes("filler", big + QByteArray::number(i));
        }
        usleep(20000 + round * 15000);
        kill(child, SIGKILL);
        int status = 0;
        waitpid(child, &status, 0);
        const QByteArray now = ReadAll(path);
        // A changed file must be whole: it ends with the attribute and root closing and is larger
        // than the filler alone.
        if (now != before) { // a complete later version
            EXPECT_TRUE(now.endsWith("'/>\r\n</XML>")) << "round " << round;
            EXPECT_GT(now.size(), big.size());
        }
        TXMLConfigFile xml(path, "XML");
        xml.AutoSave = false;
        ASSERT_TRUE(xml.OpenKey("Keep", false));
        // Whatever the child managed, the setting written before the rounds must still read back.
        EXPECT_EQ(xml.ReadInteger("setting", 0), 42);
    }
}

TEST(XMLConfigLimits, AnOversizedFileIsRefusedAndADeepOneSavesAtAFewTimesItsSize)
{
    TTempHome home;
    // The attribute alone holds kMaxSettingsFileSize bytes, so the whole file is over the limit
    // and refused when constructed.
    const QString huge = home.write("huge.xml", "<XML><A v='" + QByteArray(kMaxSettingsFileSize, 'x') + "'/></XML>");
    try {
        TXMLConfigFile xml(huge, "XML");
        FAIL() << "no error";
    } catch (const Error& e) {
        EXPECT_TRUE(e.text().contains(QStringLiteral("příliš velký"))) << e.text().toStdString();
    }
    QByteArray deep = "<XML>";
    for (int i = 0; i < 998; ++i)
        deep += "<a>";
    TXMLConfigFile xml(home.write("deep.xml", deep), "XML");
    xml.AutoSave = false;
    const QByteArray saved = xml.Serialize();
    EXPECT_EQ(saved.count("<a>"), 997);
    // The input is 2999 bytes, so the bound is 47984. Two spaces per level would add about
    // 2×(1+…+998), roughly 997,000 bytes, for the opening lines alone, so saved indentation must
    // not grow that way with depth.
    EXPECT_LT(saved.size(), 16 * deep.size());
}

} // namespace
} // namespace lumivo::config
