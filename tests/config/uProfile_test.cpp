/*
 * Tests for TProfile, one camera profile per kind stored under Config/Profiles in config.xml
 * inside a temporary home. Constructing a profile reads its element and creates it if it is
 * missing. Attributes that are missing or cannot be read fall back to load defaults for that kind.
 * Destroying a profile writes every attribute back. RestoreDefaults resets the values of the
 * built-in profiles and leaves the user profile's values alone. Save raises Error on a file it
 * cannot replace, while the destructor reports the same failure through the current message
 * presenter instead of throwing.
 */
#include "config/core/uProfile.h"

#include "config/core/uXMLConfig.h"
#include "platform/core/Error.h"
#include "platform/core/ProgramMessage.h"
#include "tests/config/Printers.h"
#include "tests/support/TempHome.h"

#include <QDir>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace lumivo::config {
namespace {

using test::TTempHome;

// A config file with only the General options, so the Config/Profiles branch does not exist yet
// and the first profile must create it.
const QByteArray kOptionsOnly = "<?xml version='1.0' encoding='ISO-8859-1' ?>\r\n<XML>\r\n  <Lumivo>\r\n"
                                "    <General Profile='1'/>\r\n  </Lumivo>\r\n</XML>";

// Builds one profile per entry of kSlotKinds, so each vector index equals its slot constant
// (kSlotStandard, kSlotMicroscope, ...). Creation order also decides the order in which the
// elements are added to the file.
std::vector<std::unique_ptr<TProfile>> CreateInSlotOrder()
{
    std::vector<std::unique_ptr<TProfile>> profiles;
    for (TProfileKind kind : kSlotKinds)
        profiles.push_back(std::make_unique<TProfile>(kind));
    return profiles;
}

TEST(Profile, FirstRunCreatesTheFourElementsInSlotOrder)
{
    TTempHome home;
    home.write("config.xml", kOptionsOnly);
    auto profiles = CreateInSlotOrder();
    // Constructing the profiles already writes the file. The branch goes after General with one
    // empty element per kind, in slot order, and keeps the file's CRLF line ends and two-space
    // indent.
    EXPECT_EQ(home.read("config.xml"),
              "<?xml version='1.0' encoding='ISO-8859-1' ?>\r\n<XML>\r\n  <Lumivo>\r\n    <General Profile='1'/>\r\n"
              "    <Config>\r\n      <Profiles>\r\n        <Default/>\r\n        <Microscope/>\r\n        <Makro/>\r\n"
              "        <User/>\r\n      </Profiles>\r\n    </Config>\r\n  </Lumivo>\r\n</XML>");
    EXPECT_EQ(profiles[kSlotStandard]->Name, "Standard");
    EXPECT_EQ(profiles[kSlotMicroscope]->Name, "Mikroskop");
    EXPECT_EQ(profiles[kSlotMakro]->Name, "Makro");
    EXPECT_EQ(profiles[kSlotUser]->Name, "Vlastní");

    profiles.clear(); // destruction saves all fourteen attributes in order
    const QByteArray file = home.read("config.xml");
    // The microscope element holds exactly the pkMicroscope row of LoadDefaultsByKind, with Name
    // first and then the thirteen values in member order.
    EXPECT_TRUE(file.contains("        <Microscope Name='Mikroskop' Zoom='210' ZoomK200='195' ZoomK210='356' Flash='2' "
                              "Exposure='1' Mode='0' Resolution='0' Sensitivity='0' Correction='6' WB='0' Focus='240' "
                              "ApertureSize='56' ShutterSpeed='8000'/>\r\n"))
        << file.toStdString();
    EXPECT_TRUE(file.contains("<User Name='Vlastn\xC3\xAD' Zoom='71' "));
}

TEST(Profile, LoadDefaultsByKind)
{
    // The values follow the member order of the got array below, so changing the order of one
    // means changing the other.
    struct Case {
        TProfileKind kind;
        std::array<int, 13> values; // Zoom .. ShutterSpeed
    };
    // Makro differs from Default only in Exposure 0 and Mode 1, and User matches Default.
    // Microscope differs in zoom, flash and focus.
    const Case cases[] = {
        {pkMakro, {71, 57, 71, 0, 0, 1, 0, 0, 6, 0, 0, 56, 8000}},
        {pkMicroscope, {210, 195, 356, 2, 1, 0, 0, 0, 6, 0, 240, 56, 8000}},
        {pkDefault, {71, 57, 71, 0, 1, 0, 0, 0, 6, 0, 0, 56, 8000}},
        {pkUser, {71, 57, 71, 0, 1, 0, 0, 0, 6, 0, 0, 56, 8000}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.kind));
        // Each case gets a fresh home, so no stored element carries over and only load defaults
        // apply.
        TTempHome home;
        TProfile p(c.kind);
        const std::array<int, 13> got{p.Zoom,       p.ZoomK200,    p.ZoomK210, p.Flash, p.Exposure,
                                      p.Mode,       p.Resolution,  p.Sensitivity, p.Correction, p.WB,
                                      p.Focus,      p.ApertureSize, p.ShutterSpeed};
        EXPECT_EQ(got, c.values);
    }
}

TEST(Profile, StoredValuesAndNames)
{
    TTempHome home;
    // Makro stores a name, zoom and focus. User stores a name, a zoom and a ShutterSpeed that is
    // not a number.
    home.write("config.xml", "<XML><Lumivo><Config><Profiles>"
                             "<Makro Name='Moje' Zoom='100' Focus='12'/>"
                             "<User Name='Hmyz' Zoom='90' ShutterSpeed='abc'/>"
                             "</Profiles></Config></Lumivo></XML>");
    {
        TProfile makro(pkMakro);
        TProfile user(pkUser);
        EXPECT_EQ(makro.Name, "Makro"); // the built-in names are fixed
        EXPECT_EQ(makro.Zoom, 100);
        EXPECT_EQ(makro.Focus, 12);
        // Mode is not in the stored Makro element, so the Makro load default 1 is used.
        EXPECT_EQ(makro.Mode, 1);
        EXPECT_EQ(user.Name, "Hmyz");
        EXPECT_EQ(user.Zoom, 90);
        // The unreadable 'abc' falls back to the load default 8000.
        EXPECT_EQ(user.ShutterSpeed, 8000);
    }
    const QByteArray file = home.read("config.xml");
    // Saving keeps the attributes already present in place, puts back the fixed built-in name, and
    // appends the missing attributes after them, starting with ZoomK200.
    EXPECT_TRUE(file.contains("<Makro Name='Makro' Zoom='100' Focus='12' ZoomK200='57'")) << file.toStdString();
    // The unreadable value is overwritten by the value the profile actually holds.
    EXPECT_TRUE(file.contains("<User Name='Hmyz' Zoom='90' ShutterSpeed='8000' ZoomK200='57'")) << file.toStdString();
}

TEST(Profile, RestoreDefaults)
{
    TTempHome home;
    // The stored microscope focus 77 differs from both the restore value 0 and the load default
    // 240, so the test can tell which one won.
    home.write("config.xml", "<XML><Lumivo><Config><Profiles><Microscope Focus='77' Zoom='300'/>"
                             "<User Name='Můj' Zoom='99'/></Profiles></Config></Lumivo></XML>");
    {
        auto profiles = CreateInSlotOrder();
        TProfile& micro = *profiles[kSlotMicroscope];
        TProfile& user = *profiles[kSlotUser];
        EXPECT_EQ(micro.Focus, 77);
        // Every slot gets the same edits before RestoreDefaults. Any value the call does not reset
        // stays at 5 or "Jiné".
        for (auto& p : profiles) {
            p->Zoom = 5;
            p->Name = "Jiné";
            p->RestoreDefaults();
        }
        EXPECT_EQ(micro.Focus, 0); // built-in, not the load default 240
        EXPECT_EQ(micro.Zoom, 210);
        EXPECT_EQ(micro.Name, "Jiné"); // the name is left alone
        EXPECT_EQ(profiles[kSlotMakro]->Mode, 1);
        EXPECT_EQ(user.Zoom, 5); // the User profile is not touched
    }
    // The first profiles were saved when the vector went out of scope. Fresh ones read back what
    // RestoreDefaults left: focus 0 is stored, so it wins over the load default 240. The built-in
    // name is fixed again, while the user profile keeps both of its edits.
    TProfile micro(pkMicroscope);
    TProfile makro(pkMakro);
    TProfile user(pkUser);
    EXPECT_EQ(micro.Focus, 0);
    EXPECT_EQ(micro.Name, "Mikroskop");
    EXPECT_EQ(makro.Zoom, 71);
    EXPECT_EQ(user.Zoom, 5);
    EXPECT_EQ(user.Name, "Jiné");
}

TEST(Profile, SaveFailures)
{
    TTempHome home;
    std::unique_ptr<TProfile> profile = std::make_unique<TProfile>(pkDefault);
    const QByteArray before = home.read("config.xml");
    // Moving the file away and putting a directory in its place makes both reading and replacing
    // config.xml fail.
    QDir(home.path()).rename("config.xml", "moved.xml");
    QDir(home.path()).mkdir("config.xml"); // the file cannot be read or replaced now
    EXPECT_THROW(profile->Save(), Error);

    // The recording presenter must be installed before the reset, because the destructor reports
    // its failed save to whatever presenter is current.
    TRecordingPresenter presenter;
    TScopedPresenter scope(&presenter);
    profile.reset(); // a destructor cannot raise: the failure is shown
    ASSERT_EQ(presenter.Messages.size(), 1u);
    EXPECT_EQ(presenter.Messages[0].Kind, mkError);
    EXPECT_TRUE(presenter.Messages[0].Text.contains("config.xml"));
    // The failed saves leave the moved original untouched, byte for byte.
    EXPECT_EQ(home.read("moved.xml"), before);
}

} // namespace
} // namespace lumivo::config
