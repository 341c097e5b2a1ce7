#pragma once

#include "platform/core/SettingsFile.h"

#include <QByteArray>
#include <QString>
#include <memory>

namespace lumivo::config {

using platform::kMaxSettingsFileSize;
using platform::SettingsFileTooLarge;

// Settings text as the program holds it, from the bytes a settings file keeps. Bytes that are valid UTF-8 are
// read as UTF-8: that is what the program and its set-up program have always written, whatever the declaration
// said. Anything else was written by another program and is read by the encoding the file declares
// (ISO-8859-1 when it declares none or one the program does not know).
QString DecodeSettingsText(const QByteArray& bytes, const QByteArray& declaredEncoding);

struct TXMLElement;

// The key-value store over config.xml: elements are keys, their attributes are the values.
// It holds one document in memory with a cursor (the current element), and is opened, used for a few reads
// or writes and destroyed within one operation. Values are kept byte for byte: a value is read as text by
// DecodeSettingsText, and writing text that equals what a value already reads as leaves its bytes alone, so a
// value another program wrote in ISO-8859-1 survives every save the program makes. Changed text is written as
// UTF-8, the form earlier versions of the program and the set-up program read, and the only one in this
// unescaped form that carries every Czech letter (ISO-8859-1 has no "č" or "ř").
//
// Saving writes the whole document to a temporary file in the same folder and renames it over the old file,
// so a crash or a full disk mid-save leaves the previous file whole; the old file's permissions are kept.
// A save that fails raises lumivo::Error and leaves the old file as it was. A file without the owner's
// write permission counts as read-only and is not replaced.
//
// The form written is fixed (single quotes, CRLF, two-space indent, no escaping) because other programs share
// the file. Two kinds of value cannot be carried by that form and are written escaped instead: a value holding
// both quote characters, and a value holding something that reads as an entity ("&amp;", "&apos;", "&quot;",
// "&lt;", "&gt;"). Those are written in single quotes with "&" as "&amp;" and "'" as "&apos;"; the loader
// decodes these five entities in attribute values. The loader reads quoted values up to their closing quote,
// so a ">" inside a value needs no escaping. Every other value is written exactly as it is.
class TXMLConfigFile {
public:
    // Loads the file if it exists (the root keeps the name found there), else starts an empty document whose
    // root bears rootName. A file that exists but cannot be read (not a regular file, a link that leads nowhere,
    // too large) raises lumivo::Error. A file that does not parse to its end is damaged: what was read before
    // the fault can be read, Damaged() is true and no save ever writes over it.
    TXMLConfigFile(const QString& fileName, const QString& rootName);
    // Saves when AutoSave is on and Close() has not run; a failure then is shown through ShowProgramMessage
    // because a destructor cannot raise it. Callers that must see the failure call Close() first.
    ~TXMLConfigFile();
    TXMLConfigFile(const TXMLConfigFile&) = delete;
    TXMLConfigFile& operator=(const TXMLConfigFile&) = delete;

    // When true, CloseKey and destruction (or Close) write the file. Starts true.
    bool AutoSave = true;

    const QString& FileName() const { return m_fileName; }

    // Makes a child of the current element current (first child of that exact name, case-sensitive).
    // An empty name does CloseKey and goes back to the root. A missing child is appended when canCreate,
    // without writing; otherwise returns false and the current element stays.
    bool OpenKey(const QString& name, bool canCreate);
    // Saves when AutoSave, then climbs one level (stays on the root at the root).
    void CloseKey();
    // Writes the whole document to FileName(); raises lumivo::Error on failure, and for a damaged file.
    void Save();
    // What destruction does, with a failure raised to the caller: saves when AutoSave. Afterwards destruction
    // writes nothing more.
    void Close();

    // Attribute reads on the current element: names compare ignoring ASCII letter case, first match wins.
    QString ReadString(const QString& name, const QString& defaultValue) const;
    // Optionally signed decimal 32-bit integer; anything else gives the default.
    int ReadInteger(const QString& name, int defaultValue) const;
    // -1 is true, other numbers false; a non-number reads true only as the exact text "True"; missing: default.
    bool ReadBool(const QString& name, bool defaultValue) const;
    // The value's bytes exactly as stored.
    QByteArray ReadBytes(const QString& name, const QByteArray& defaultValue) const;

    // Sets the attribute (in place, keeping its first spelling) or appends it, then saves whatever AutoSave says.
    void WriteString(const QString& name, const QString& value);
    void WriteBytes(const QString& name, const QByteArray& value);
    void WriteValue(const QString& name, int value);   // decimal, leading minus when negative
    void WriteValue(const QString& name, bool value);  // "True" or "False"
    void WriteValue(const QString& name, const QString& value);
    void WriteValue(const QString& name, const char* value) { WriteValue(name, QString::fromUtf8(value)); }

    // The attributes of the current element by position, 0 to ValueCount() - 1; other indexes give the default.
    int ValueCount() const;
    QString ReadNameAt(int index, const QString& defaultValue) const;
    QString ReadValueAt(int index, const QString& defaultValue) const;

    // The file did not parse to its end (a fault, nesting deeper than the store reads, a UTF-16 file).
    bool Damaged() const { return !m_damage.isEmpty(); }
    // What is wrong with a damaged file, naming it and where the fault is; empty when it is whole.
    const QString& Damage() const { return m_damage; }

    // The text a save writes, exactly.
    QByteArray Serialize() const;
    // Name of the current element (the root's name at the root).
    QString CurrentName() const;

private:
    QString m_fileName;
    std::unique_ptr<TXMLElement> m_root;
    TXMLElement* m_current = nullptr;
    QByteArray m_version;
    QByteArray m_encoding;
    QString m_damage;
    bool m_closed = false;
    int m_uncaught = 0;
};

} // namespace lumivo::config
