/*
 * Checks the command-line edit operations. ParseEditOperations turns arguments into an ordered
 * list of operations and passes the other arguments on, and ApplyEditOperation applies one
 * operation to a picture. ApplyAll chains the two the way a caller would, so each result can be
 * compared with the imaging and flip/rotate functions called directly.
 */
#include "workspace/core/EditOperations.h"

#include "imaging/core/imageProcess.h"
#include "platform/core/Error.h"
#include "workspace/core/FlipReverseRotateLibrary.h"

#include <gtest/gtest.h>

using namespace lumivo;
using namespace lumivo::workspace;

namespace {

// Gives neighbouring pixels different bytes, so a shift, turn or wrong crop changes the image; the
// products wrap modulo 256 in the casts.
QImage Numbered(int width, int height)
{
    QImage image(width, height, QImage::Format_BGR888);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            uchar* p = image.scanLine(y) + x * 3;
            p[0] = static_cast<uchar>(x * 9);
            p[1] = static_cast<uchar>(y * 5);
            p[2] = static_cast<uchar>(x + y);
        }
    return image;
}

QImage ApplyAll(QImage picture, const QStringList& args)
{
    std::vector<TEditOperation> ops;
    QStringList rest;
    // An empty string means the arguments parsed without error.
    EXPECT_EQ(ParseEditOperations(args, ops, rest), QString());
    for (const TEditOperation& op : ops)
        picture = ApplyEditOperation(picture, op);
    return picture;
}

} // namespace

TEST(ParseEditOperations, KeepsOrderLeavesOtherArgumentsAndRefusesBadValues)
{
    std::vector<TEditOperation> ops;
    QStringList rest;
    const QStringList args = {"in.jpg", "--rotate-left", "--crop", "1,2,30,40", "--resize", "300x200",
                              "--quality", "80", "--adjust", "0,0,200,100,-5", "--kernel", "Mitchell", "out.jpg"};
    ASSERT_EQ(ParseEditOperations(args, ops, rest), QString());
    // Arguments that are no edit operation, such as --quality with its value, stay in rest in
    // their order.
    EXPECT_EQ(rest, (QStringList{"in.jpg", "--quality", "80", "out.jpg"}));
    // --kernel only picks the filter for the resize and adds no operation of its own, so four
    // operations remain.
    ASSERT_EQ(ops.size(), 4u);
    EXPECT_EQ(ops[0].Kind, TEditOperation::RotateLeft);
    EXPECT_EQ(ops[1].CropRect, QRect(1, 2, 30, 40));
    EXPECT_EQ(ops[2].NewSize, QSize(300, 200));
    EXPECT_STREQ(ops[2].Filter->Name, "Mitchell");
    // For --adjust the third value lands in Red, the fourth in Brightness and the fifth in
    // Contrast.
    EXPECT_EQ(ops[3].Red, 200);
    EXPECT_EQ(ops[3].Brightness, 100);
    EXPECT_EQ(ops[3].Contrast, -5);

    ASSERT_EQ(ParseEditOperations({"--resize", "10x10"}, ops, rest), QString());
    // Without --kernel the resize uses Lanczos3.
    EXPECT_STREQ(ops[0].Filter->Name, "Lanczos3");

    // Each entry breaks one rule: three crop values, a zero or negative crop field, a missing
    // value, a zero size, a wrong separator, a missing height, four adjust values, an adjust value
    // of 256 or a non-number, and a kernel name in the wrong case.
    const QStringList bad[] = {{"--crop", "1,2,3"},         {"--crop", "1,2,0,4"},   {"--crop", "-1,2,3,4"},
                               {"--crop"},                  {"--resize", "0x10"},    {"--resize", "10*10"},
                               {"--resize", "10x"},         {"--adjust", "1,2,3,4"}, {"--adjust", "0,0,0,0,256"},
                               {"--adjust", "a,0,0,0,0"},   {"--kernel", "lanczos"}, {"--kernel"}};
    for (const QStringList& b : bad) {
        SCOPED_TRACE(b.join(' ').toStdString());
        EXPECT_FALSE(ParseEditOperations(b, ops, rest).isEmpty());
    }
}

TEST(ApplyEditOperation, DoesWhatTheWindowsCommandsDo)
{
    const QImage picture = Numbered(21, 13);
    EXPECT_EQ(ApplyAll(picture, {"--rotate-left"}), Rotate90(90, picture));
    EXPECT_EQ(ApplyAll(picture, {"--rotate-right"}), Rotate90(270, picture));
    EXPECT_EQ(ApplyAll(picture, {"--flip"}), FlipReverse(true, false, picture));
    EXPECT_EQ(ApplyAll(picture, {"--mirror"}), FlipReverse(false, true, picture));
    // Crop values are left, top, width and height, as picture.copy takes them.
    EXPECT_EQ(ApplyAll(picture, {"--crop", "3,4,5,6"}), picture.copy(3, 4, 5, 6));
    EXPECT_EQ(ApplyAll(picture, {"--adjust", "0,0,0,0,0"}), picture);
    EXPECT_EQ(ApplyAll(picture, {"--resize", "21x13"}), picture); // same size with Lanczos-3

    QImage resized(9, 30, QImage::Format_BGR888);
    QImage source = picture;
    const auto* box = imaging::FindResampleFilter("Box");
    // Resampling into a 9 x 30 target with the Box filter is what --kernel Box --resize 9x30 must
    // reproduce.
    imaging::ResampleBitmap(source, resized, box->Filter, box->Radius);
    EXPECT_EQ(ApplyAll(picture, {"--kernel", "Box", "--resize", "9x30"}), resized);

    QImage shifted(21, 13, QImage::Format_BGR888);
    // --adjust shifts the channels first and then applies contrast to the shifted result.
    imaging::ShiftChannels(shifted, picture, 1, 2, 3, 4);
    imaging::ApplyContrast(shifted, shifted, 60, true, true, true);
    EXPECT_EQ(ApplyAll(picture, {"--adjust", "1,2,3,4,60"}), shifted);

    // in the order given: turned first, then cut from the turned picture (13 x 21)
    EXPECT_EQ(ApplyAll(picture, {"--rotate-left", "--crop", "0,15,13,6"}), Rotate90(90, picture).copy(0, 15, 13, 6));
}

TEST(ApplyEditOperation, RefusesACropOutsideThePicture)
{
    std::vector<TEditOperation> ops;
    QStringList rest;
    ASSERT_EQ(ParseEditOperations({"--crop", "10,0,12,5"}, ops, rest), QString());
    try {
        // Left 10 plus width 12 reaches 22, past the 21-pixel width, so the crop is refused with
        // an Error naming the rectangle and the picture's size.
        ApplyEditOperation(Numbered(21, 13), ops[0]);
        FAIL() << "no error";
    } catch (const Error& e) {
        EXPECT_EQ(e.text(), QStringLiteral("Výřez 10,0,12,5 neleží celý v obrázku 21 x 13"));
    }
}
