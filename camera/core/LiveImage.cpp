/*
 * Places the live video inside the panel's black area and reads or writes the live-picture part of
 * config.xml. FitLiveVideo only does arithmetic. The reader and the writer each open the file
 * under the root "XML" with AutoSave off, so the reader never writes and the writer saves once at
 * the end. Both use OpenLiveImageKey to step down to LiveImage, handle its values, then close one
 * level so that the same handle works on Config's attributes, which hold the device pairs.
 */
#include "camera/core/LiveImage.h"

#include "config/core/uXMLConfig.h"
#include "platform/core/Rounding.h"

namespace lumivo::camera {

namespace {

const QString kRoot = QStringLiteral("XML");

// Opens CaptureDevice, Config and LiveImage below the root, creating them in memory when missing.
void OpenLiveImageKey(config::TXMLConfigFile& xml)
{
    xml.OpenKey(QStringLiteral("CaptureDevice"), true);
    xml.OpenKey(QStringLiteral("Config"), true);
    xml.OpenKey(QStringLiteral("LiveImage"), true);
}

} // namespace

// Example: a 640x480 picture in a 640x480 area with border zoom 4 gives d = 1 and takes the first
// branch. Width = 640 + round(10.67) = 651, Height = 480 + 8 = 488, Left = -round(5.33) = -5 and
// Top = (480 - 488) / 2 = -4.
TVideoPlacement FitLiveVideo(int pictureWidth, int pictureHeight, int areaWidth, int areaHeight, int borderZoom)
{
    const double a = static_cast<double>(pictureWidth) / pictureHeight;
    const double W = areaWidth;
    const double H = areaHeight;
    const double d = W / 640.0;
    const double b = borderZoom;
    TVideoPlacement p;
    // A picture at least as wide, relative to its height, as the area fills the width; a narrower
    // one fills the height.
    if (a >= W / H) {
        p.Width = areaWidth + RoundInt(2 * b * d * a);
        p.Height = RoundInt(W / a) + RoundInt(2 * b * d);
        p.Left = -RoundInt(b * d * a);
        p.Top = (areaHeight - p.Height) / 2; // C++ division truncates toward zero
    } else {
        p.Height = areaHeight + RoundInt(2 * b * d);
        p.Width = RoundInt(H * a) + RoundInt(2 * b * d * a);
        p.Left = (areaWidth - p.Width) / 2;
        p.Top = -RoundInt(b * d);
    }
    return p;
}

TRecordedLiveImage ReadLiveImageSettings(const QString& fileName)
{
    config::TXMLConfigFile xml(fileName, kRoot);
    xml.AutoSave = false;
    OpenLiveImageKey(xml);
    const config::TLiveImageProp defaults = config::kLiveImageDefaults;
    TRecordedLiveImage recorded;
    config::TLiveImageProp& live = recorded.LiveImage;
    live.Width = xml.ReadInteger(QStringLiteral("Width"), defaults.Width);
    live.Height = xml.ReadInteger(QStringLiteral("Height"), defaults.Height);
    live.TVFormat = xml.ReadInteger(QStringLiteral("TVFormat"), defaults.TVFormat);
    // The inner read supplies the fallback, so "Input" counts only when "CompositeInput" is
    // absent.
    live.Input = xml.ReadInteger(QStringLiteral("CompositeInput"), xml.ReadInteger(QStringLiteral("Input"), defaults.Input));
    live.Brightness = xml.ReadInteger(QStringLiteral("Brightness"), defaults.Brightness);
    live.Saturation = xml.ReadInteger(QStringLiteral("Saturation"), defaults.Saturation);
    live.Contrast = xml.ReadInteger(QStringLiteral("Contrast"), defaults.Contrast);
    live.Hue = xml.ReadInteger(QStringLiteral("Hue"), defaults.Hue);
    live.BorderZoom = xml.ReadInteger(QStringLiteral("BorderZoom"), defaults.BorderZoom);
    // Back on Config, the index loop below walks Config's own attributes, not LiveImage's.
    xml.CloseKey();
    for (int i = 0; i < xml.ValueCount(); ++i)
        recorded.DeviceConfig << xml.ReadNameAt(i, QString()) + QLatin1Char('=') + xml.ReadValueAt(i, QString());
    return recorded;
}

void WriteLiveImageSettings(const QString& fileName, const config::TLiveImageProp& live, const QStringList& deviceConfig)
{
    config::TXMLConfigFile xml(fileName, kRoot);
    xml.AutoSave = false;
    OpenLiveImageKey(xml);
    xml.WriteValue(QStringLiteral("Width"), live.Width);
    xml.WriteValue(QStringLiteral("Height"), live.Height);
    xml.WriteValue(QStringLiteral("TVFormat"), live.TVFormat);
    xml.WriteValue(QStringLiteral("CompositeInput"), live.Input);
    xml.WriteValue(QStringLiteral("Brightness"), live.Brightness);
    xml.WriteValue(QStringLiteral("Contrast"), live.Contrast);
    xml.WriteValue(QStringLiteral("Saturation"), live.Saturation);
    xml.WriteValue(QStringLiteral("Hue"), live.Hue);
    xml.WriteValue(QStringLiteral("BorderZoom"), live.BorderZoom);
    xml.CloseKey();
    for (const QString& pair : deviceConfig) {
        const qsizetype equals = pair.indexOf(QLatin1Char('='));
        // The split is at the first '=', so "a=b=c" stores attribute "a" with value "b=c".
        if (equals <= 0)
            continue; // a pair without a name cannot be an attribute
        xml.WriteString(pair.left(equals), pair.mid(equals + 1));
    }
    xml.Save();
}

} // namespace lumivo::camera
