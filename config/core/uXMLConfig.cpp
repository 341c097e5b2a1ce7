/*
 * Loads a settings file into an in-memory tree of elements with attributes, lets callers move a
 * cursor through its elements and read or write attribute values, and writes the whole tree back.
 * The constructor reads the file's bytes, turns away UTF-16 marks and zero bytes, and runs
 * TLoader. TLoader fills a scratch tree and takes version and encoding from the declaration; the
 * tree is then moved under m_root, even when a fault was recorded in m_damage. OpenKey and
 * CloseKey move m_current, and the Read and Write methods act on m_current's attributes. Save
 * refuses while m_damage is set, and otherwise passes Serialize's output to WriteFileAtomically.
 * Attribute bytes are stored unchanged, and DecodeSettingsText turns them into text only when they
 * are read.
 */
#include "config/core/uXMLConfig.h"

#include "platform/core/Error.h"
#include "platform/core/FileWriter.h"
#include "platform/core/ProgramMessage.h"

#include <QFile>
#include <QStringDecoder>
#include <QUtf8StringView>
#include <QFileInfo>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <exception>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace lumivo::config {

// One attribute as raw bytes; Value has already had the five entities decoded by the loader.
struct TXMLAttribute {
    QByteArray Name;
    QByteArray Value;
};

// One node of the document tree. Children own their nodes, and Parent points back at the owning
// node. Parent is null only on a root, which is how CloseKey knows where to stop climbing.
struct TXMLElement {
    QByteArray Name;
    // Trimmed text runs and CDATA contents of this element, joined in document order.
    QByteArray Text;
    std::vector<TXMLAttribute> Attributes;
    std::vector<std::unique_ptr<TXMLElement>> Children;
    TXMLElement* Parent = nullptr;

    TXMLElement() = default;
    TXMLElement(const TXMLElement&) = delete;
    TXMLElement& operator=(const TXMLElement&) = delete;
    // Frees the subtree without recursion, so a deeply nested document cannot exhaust the stack.
    ~TXMLElement()
    {
        // Moving Children out first and clearing each popped node's vector before it is destroyed
        // means no destructor below this one finds children to free. The nesting depth of the call
        // chain therefore stays at one, whatever the depth of the tree.
        std::vector<std::unique_ptr<TXMLElement>> pending = std::move(Children);
        while (!pending.empty()) {
            std::unique_ptr<TXMLElement> e = std::move(pending.back());
            pending.pop_back();
            for (auto& child : e->Children)
                pending.push_back(std::move(child));
            e->Children.clear();
        }
    }
};

namespace {

const QByteArray kDefaultVersion = "1.0";
// Deeper elements end the load like any other fault: each level adds two spaces to every line below it,
// so an absurdly nested file would otherwise save as gigabytes.
constexpr int kMaxDepth = 1000;
// Indentation stops growing below this level, so that a save of any file that loads is at most a few times the
// size of what was read; the program's own files nest far less deeply.
constexpr int kMaxIndentLevel = 8;
// Encoding assumed, and written back in the declaration, when the file declares none.
const QByteArray kDefaultEncoding = "ISO-8859-1";

// Only the four whitespace bytes of XML count; other control bytes are kept as part of names and
// text.
bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

char AsciiLower(char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; }

// Only A to Z are folded, so "Width" equals "WIDTH", but bytes of multi-byte UTF-8 letters must
// match exactly.
bool SameAsciiCaseless(const QByteArray& a, const QByteArray& b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i)
        if (AsciiLower(a[i]) != AsciiLower(b[i]))
            return false;
    return true;
}

// Scans in document order, so with duplicate names the first spelling in the file wins.
const TXMLAttribute* FindAttribute(const TXMLElement& e, const QByteArray& name)
{
    for (const TXMLAttribute& a : e.Attributes)
        if (SameAsciiCaseless(a.Name, name))
            return &a;
    return nullptr;
}

// The five entities the loader decodes in attribute values.
struct TEntity {
    const char* Text;
    char Char;
};
constexpr TEntity kEntities[] = {{"&amp;", '&'}, {"&apos;", '\''}, {"&quot;", '"'}, {"&lt;", '<'}, {"&gt;", '>'}};

// Length of the entity starting at pos, 0 when none does.
qsizetype EntityAt(const QByteArray& s, qsizetype pos, char* decoded)
{
    for (const TEntity& e : kEntities) {
        // Matches the entity text exactly at pos. For "a&lt;b" at pos 1 this gives 4 and writes
        // '<'; "&LT;" or "&#60;" give 0.
        const qsizetype n = qsizetype(std::strlen(e.Text));
        if (pos + n <= s.size() && std::memcmp(s.constData() + pos, e.Text, size_t(n)) == 0) {
            if (decoded)
                *decoded = e.Char;
            return n;
        }
    }
    return 0;
}

// Decodes in a single pass, so "&amp;lt;" becomes "&lt;" and not "<". An '&' that starts no known
// entity, as in "R&D", is copied as it is.
QByteArray DecodeEntities(const QByteArray& s)
{
    // Most values hold no '&', and they are returned without building a copy.
    if (!s.contains('&'))
        return s;
    QByteArray out;
    out.reserve(s.size());
    for (qsizetype i = 0; i < s.size();) {
        char c = 0;
        const qsizetype n = s[i] == '&' ? EntityAt(s, i, &c) : 0;
        if (n > 0) {
            out += c;
            i += n;
        } else {
            out += s[i];
            ++i;
        }
    }
    return out;
}

// Whether any '&' in s starts one of the five entities: "R&D" gives false, "a&lt;b" gives true.
bool HoldsEntity(const QByteArray& s)
{
    for (qsizetype i = s.indexOf('&'); i >= 0; i = s.indexOf('&', i + 1))
        if (EntityAt(s, i, nullptr) > 0)
            return true;
    return false;
}

// Picks the quoting so that the loader reads back exactly these bytes. For "it's" the value goes
// in double quotes; for say "hi" it goes in single quotes; both cases are left raw.
void AppendAttributeValue(QByteArray& out, const QByteArray& value)
{
    const bool hasSingle = value.contains('\'');
    const bool hasDouble = value.contains('"');
    // Both quote characters would end the value early, and literal entity text would be decoded on
    // load. Either case takes the escaped form. For example, it's "x" becomes 'it&apos;s "x"', and
    // the text "&lt;" becomes '&amp;lt;', which decodes back to "&lt;".
    if ((hasSingle && hasDouble) || HoldsEntity(value)) {
        out += '\'';
        for (char c : value) {
            if (c == '&')
                out += "&amp;";
            else if (c == '\'')
                out += "&apos;";
            else
                out += c;
        }
        out += '\'';
    } else if (hasSingle) {
        out += '"';
        out += value;
        out += '"';
    } else {
        out += '\'';
        out += value;
        out += '\'';
    }
}

// The loader decodes no entities in element text, so '&' is written raw here. Only text with angle
// brackets goes into CDATA.
void AppendText(QByteArray& out, const QByteArray& text)
{
    if (!text.contains('<') && !text.contains('>')) {
        out += text;
        return;
    }
    // A "]]>" inside the text is split over two sections so the first does not end early.
    QByteArray body = text;
    // For "a]]>b" this writes "<![CDATA[a]]]]><![CDATA[>b]]>". The loader reads this as two
    // sections, "a]]" and ">b", appended to the same Text.
    body.replace("]]>", "]]]]><![CDATA[>");
    out += "<![CDATA[";
    out += body;
    out += "]]>";
}

// Iterative so that a deeply nested document cannot exhaust the stack.
void SerializeTree(QByteArray& out, const TXMLElement& root)
{
    // One open element whose children are still being written; NextChild is the index of the next
    // one, and Level sets its indent.
    struct TFrame {
        const TXMLElement* Element;
        size_t NextChild;
        int Level;
    };
    // Writes the start tag on a new indented line. It returns true only when the element has
    // children, so its end tag must wait until they are written. Elements without children are
    // closed here: an empty one becomes "<x/>", and one with text becomes "<x>text</x>".
    auto startTag = [&out](const TXMLElement& e, int level) {
        out += "\r\n";
        // Level 20 gets 16 spaces, the same as level 8.
        out += QByteArray(std::min(level, kMaxIndentLevel) * 2, ' ');
        out += '<';
        out += e.Name;
        for (const TXMLAttribute& a : e.Attributes) {
            out += ' ';
            out += a.Name;
            out += '=';
            AppendAttributeValue(out, a.Value);
        }
        if (e.Children.empty() && e.Text.isEmpty()) {
            out += "/>";
            return false;
        }
        out += '>';
        AppendText(out, e.Text);
        if (e.Children.empty()) {
            out += "</";
            out += e.Name;
            out += '>';
            return false;
        }
        return true;
    };
    // Holds only elements whose children are being written; the root is pushed only if it has
    // children.
    std::vector<TFrame> stack;
    if (startTag(root, 0))
        stack.push_back({&root, 0, 0});
    while (!stack.empty()) {
        // top is not used after a push, which may move the vector's storage; the loop continues
        // and takes back() again.
        TFrame& top = stack.back();
        if (top.NextChild < top.Element->Children.size()) {
            const TXMLElement& child = *top.Element->Children[top.NextChild++];
            const int level = top.Level + 1;
            if (startTag(child, level))
                stack.push_back({&child, 0, level});
            continue;
        }
        // All children are written, so the end tag goes on its own line at the element's own
        // indent.
        out += "\r\n";
        out += QByteArray(std::min(top.Level, kMaxIndentLevel) * 2, ' ');
        out += "</";
        out += top.Element->Name;
        out += '>';
        stack.pop_back();
    }
}

// Reads the form the store writes, and what other writers of the file produce: a declaration, comments,
// processing instructions, either quote character, CDATA sections. Stops at the first fault, keeping everything
// read before it; Fault() then tells where. A file is whole only when the root element ends and nothing but
// spaces, comments and processing instructions stand around it.
class TLoader {
public:
    // Syntax covers every malformed input; TooDeep is the kMaxDepth limit; None means the root
    // ended and nothing but spaces, comments and processing instructions followed.
    enum class TFault { None, Syntax, TooDeep };

    // Results go straight into the caller's root, version and encoding. data is held by reference
    // and must outlive Run and FaultLine.
    TLoader(const QByteArray& data, TXMLElement& root, QByteArray& version, QByteArray& encoding)
        : m_data(data), m_root(root), m_version(version), m_encoding(encoding)
    {
    }

    // FaultLine counts the newlines before m_faultPos, so a fault on the first line reports 1.
    TFault Fault() const { return m_fault; }
    // 1-based line of the fault.
    int FaultLine() const { return int(std::count(m_data.begin(), m_data.begin() + m_faultPos, '\n')) + 1; }

    void Run()
    {
        // A UTF-8 byte order mark is skipped and is not written back by a save.
        if (m_data.startsWith("\xEF\xBB\xBF"))
            m_pos = 3;
        TXMLElement* current = nullptr;
        bool rootDone = false;
        while (m_pos < m_data.size()) {
            // Each pass takes the text up to the next '<', then one piece of markup starting
            // there.
            const qsizetype lt = m_data.indexOf('<', m_pos);
            const qsizetype textEnd = lt < 0 ? m_data.size() : lt;
            if (textEnd > m_pos) {
                const QByteArray text = m_data.mid(m_pos, textEnd - m_pos);
                // Inside an element, text is added trimmed; outside the root, only whitespace is
                // allowed.
                if (current)
                    AddText(current, text);
                else if (!text.trimmed().isEmpty())
                    return Fail(m_pos); // text outside the root would be lost by a save
            }
            if (lt < 0)
                break;
            m_pos = lt;
            // A processing instruction is skipped. Only an "<?xml" before the first element is
            // read, as the declaration; any later one is dropped from the next save.
            if (StartsHere("<?")) {
                const qsizetype end = m_data.indexOf("?>", m_pos);
                if (end < 0)
                    return Fail(m_pos);
                // The body handed over lies between "<?xml" and "?>".
                if (StartsHere("<?xml") && !current && !m_rootSeen)
                    ReadDeclaration(m_data.mid(m_pos + 5, end - m_pos - 5));
                m_pos = end + 2;
            } else if (StartsHere("<!--")) {
                const qsizetype end = m_data.indexOf("-->", m_pos + 4);
                if (end < 0)
                    return Fail(m_pos);
                m_pos = end + 3;
            } else if (rootDone) {
                return Fail(m_pos); // a second top-level element or other content after the root
            } else if (StartsHere("<![CDATA[")) {
                const qsizetype end = m_data.indexOf("]]>", m_pos + 9);
                if (end < 0 || !current)
                    return Fail(m_pos);
                // CDATA contents are kept untrimmed, unlike plain text runs.
                current->Text += m_data.mid(m_pos + 9, end - m_pos - 9);
                m_pos = end + 3;
            } else if (StartsHere("<!")) {
                const qsizetype end = m_data.indexOf('>', m_pos);
                if (end < 0)
                    return Fail(m_pos);
                m_pos = end + 1;
            } else if (StartsHere("</")) {
                const qsizetype end = m_data.indexOf('>', m_pos);
                if (end < 0 || !current)
                    return Fail(m_pos);
                // The name in the end tag is trimmed and must equal the open element's name byte
                // for byte, case included.
                const QByteArray name = m_data.mid(m_pos + 2, end - m_pos - 2).trimmed();
                if (name != current->Name)
                    return Fail(m_pos);
                m_pos = end + 1;
                // m_depth drops with each end tag, so it always counts the elements still open.
                if (current == &m_root)
                    rootDone = true;
                current = current->Parent;
                --m_depth;
            } else {
                // The root opens at depth 0, so up to 1000 elements can be open at once. The next
                // start tag fails here; Fail records the position, and the kind is then changed to
                // TooDeep.
                if (m_depth >= kMaxDepth) {
                    Fail(m_pos);
                    m_fault = TFault::TooDeep;
                    return;
                }
                TXMLElement* element = nullptr;
                // The first start tag fills the caller's root in place. Any later one is appended
                // to current, which is set here: once the root has closed, rootDone sends every
                // further tag to Fail.
                if (!m_rootSeen) {
                    element = &m_root;
                    m_rootSeen = true;
                } else {
                    auto child = std::make_unique<TXMLElement>();
                    child->Parent = current;
                    element = child.get();
                    current->Children.push_back(std::move(child));
                }
                bool selfClosed = false;
                // ReadStartTag leaves m_pos on the tag's '<' when it fails, so the fault line is
                // the line where the tag starts. The element keeps any name and attributes read
                // before the fault.
                if (!ReadStartTag(*element, selfClosed)) {
                    // A tag cut off before its name leaves nothing to keep; an element without a name would
                    // be written as "</>", which reads back as an end tag.
                    if (element != &m_root && element->Name.isEmpty())
                        current->Children.pop_back();
                    return Fail(m_pos);
                }
                // A self-closed element never becomes current, and the depth does not change.
                if (selfClosed) {
                    if (element == &m_root)
                        rootDone = true;
                } else {
                    current = element;
                    ++m_depth;
                }
            }
        }
        // The end of the data inside an element that never ended: the file was cut off.
        if (current)
            Fail(m_data.size());
    }

private:
    // Bounded by the end of the data, so a prefix cut off at the end never matches.
    bool StartsHere(const char* s) const
    {
        const qsizetype n = qsizetype(std::strlen(s));
        return m_pos + n <= m_data.size() && std::memcmp(m_data.constData() + m_pos, s, size_t(n)) == 0;
    }

    // Each run is trimmed on its own: in "<a> x <b/> y </a>", the runs " x " and " y " give Text
    // "xy".
    static void AddText(TXMLElement* e, const QByteArray& text)
    {
        const QByteArray t = text.trimmed();
        if (!t.isEmpty())
            e->Text += t;
    }

    // The body is parsed with the attribute reader into a throwaway element. Names are compared
    // case-sensitively here, unlike in FindAttribute, and a later duplicate overwrites an earlier
    // one.
    void ReadDeclaration(const QByteArray& body)
    {
        TXMLElement scratch;
        qsizetype pos = 0;
        ReadAttributes(body, pos, scratch);
        // Only values the declaration line can carry back are kept.
        auto writable = [](const QByteArray& v) {
            return !v.contains('\'') && !v.contains('"') && !v.contains('<') && !v.contains('>');
        };
        // Values are already entity-decoded at this point, so "&apos;" becomes a quote and is
        // refused by writable.
        for (const TXMLAttribute& a : scratch.Attributes) {
            if (a.Name == "version" && writable(a.Value))
                m_version = a.Value;
            else if (a.Name == "encoding" && writable(a.Value))
                m_encoding = a.Value;
        }
    }

    // Reads name="value" pairs from s starting at pos until "/>", ">" or the end; returns false at a fault.
    // pos is left on the character that ended the list.
    static bool ReadAttributes(const QByteArray& s, qsizetype& pos, TXMLElement& e)
    {
        // A '?' also ends the list, which is what stops a declaration before "?>"; in a start tag,
        // the caller then rejects it.
        const qsizetype n = s.size();
        for (;;) {
            while (pos < n && IsSpace(s[pos]))
                ++pos;
            if (pos >= n || s[pos] == '>' || s[pos] == '/' || s[pos] == '?')
                return true;
            // The name is everything up to the next '=', trimmed, so spaces inside it are kept as
            // they are.
            const qsizetype eq = s.indexOf('=', pos);
            if (eq < 0)
                return false;
            const QByteArray name = s.mid(pos, eq - pos).trimmed();
            if (name.isEmpty() || name.contains('>') || name.contains('<'))
                return false;
            pos = eq + 1;
            while (pos < n && IsSpace(s[pos]))
                ++pos;
            if (pos >= n || (s[pos] != '\'' && s[pos] != '"'))
                return false;
            const char quote = s[pos];
            // The value runs to the next quote of the same kind, so the other quote character and
            // '>' may appear inside it.
            const qsizetype close = s.indexOf(quote, pos + 1);
            if (close < 0)
                return false;
            // Duplicate names are all appended; the readers find the first, and a save writes them
            // all back.
            e.Attributes.push_back({name, DecodeEntities(s.mid(pos + 1, close - pos - 1))});
            pos = close + 1;
        }
    }

    bool ReadStartTag(TXMLElement& e, bool& selfClosed)
    {
        const qsizetype n = m_data.size();
        qsizetype pos = m_pos + 1;
        // The name ends at whitespace, '>' or '/'.
        const qsizetype nameStart = pos;
        while (pos < n && !IsSpace(m_data[pos]) && m_data[pos] != '>' && m_data[pos] != '/')
            ++pos;
        const QByteArray name = m_data.mid(nameStart, pos - nameStart);
        // Rejects an empty name, as in "< a>", and one such as "<<a>".
        if (name.isEmpty() || name.contains('<'))
            return false;
        e.Name = name;
        if (!ReadAttributes(m_data, pos, e) || pos >= n)
            return false;
        // '/' must be followed at once by '>'; "<a / >" fails.
        if (m_data[pos] == '/') {
            if (pos + 1 >= n || m_data[pos + 1] != '>')
                return false;
            selfClosed = true;
            m_pos = pos + 2;
            return true;
        }
        // Anything else left by ReadAttributes here (only '?' can be) is a fault.
        if (m_data[pos] != '>')
            return false;
        selfClosed = false;
        m_pos = pos + 1;
        return true;
    }

    const QByteArray& m_data;
    TXMLElement& m_root;
    QByteArray& m_version;
    QByteArray& m_encoding;
    // The fault position is clamped to the data size, so FaultLine never reads past the end.
    void Fail(qsizetype pos)
    {
        m_fault = TFault::Syntax;
        m_faultPos = std::min(pos, m_data.size());
    }

    // Read position in m_data; every branch of Run moves it past the piece it handled.
    qsizetype m_pos = 0;
    bool m_rootSeen = false;
    int m_depth = 0;
    TFault m_fault = TFault::None;
    qsizetype m_faultPos = 0;
};

} // namespace

// m_uncaught records how many exceptions were in flight at construction; the destructor compares
// it with the count at destruction.
TXMLConfigFile::TXMLConfigFile(const QString& fileName, const QString& rootName)
    : m_fileName(fileName),
      m_root(std::make_unique<TXMLElement>()),
      m_version(kDefaultVersion),
      m_encoding(kDefaultEncoding),
      m_uncaught(std::uncaught_exceptions())
{
    // The root keeps this name when no file bytes come back, or when the file holds no element.
    m_root->Name = rootName.toUtf8();
    m_current = m_root.get();

    // When no bytes are returned, the object stays an empty document with a root named rootName.
    const std::optional<QByteArray> read = platform::ReadSettingsFile(fileName);
    if (!read)
        return;
    const QByteArray& data = *read;
    // A byte order mark of UTF-16 or UTF-32, or a zero byte, is text the store cannot read, not a broken one.
    if (data.startsWith("\xFF\xFE") || data.startsWith("\xFE\xFF") || data.contains('\0')) {
        // Only m_damage is set, so Damaged() is true and every Save refuses, leaving the file
        // untouched.
        m_damage = QStringLiteral("Konfigurační soubor \"%1\" není v kódování, které program čte (například "
                                  "UTF-16).")
                       .arg(fileName);
        return;
    }

    // Loads into a local root so that m_root keeps rootName unless an element was actually read.
    TXMLElement loaded;
    QByteArray version = kDefaultVersion;
    QByteArray encoding = kDefaultEncoding;
    TLoader loader(data, loaded, version, encoding);
    // Whatever was read before a fault is kept below, together with the declared version and
    // encoding.
    loader.Run();
    if (loader.Fault() == TLoader::TFault::TooDeep)
        m_damage = QStringLiteral("Konfigurační soubor \"%1\" je vnořený hlouběji než %2 úrovní (řádek %3).")
                       .arg(fileName)
                       .arg(kMaxDepth)
                       .arg(loader.FaultLine());
    else if (loader.Fault() != TLoader::TFault::None)
        m_damage = QStringLiteral("Konfigurační soubor \"%1\" je poškozený (chyba na řádku %2).")
                       .arg(fileName)
                       .arg(loader.FaultLine());
    m_version = version;
    m_encoding = encoding;
    // Name is empty only when no start tag was read at all, for example a file of comments only.
    // Children are given new parents because their Parent still points at loaded, which dies when
    // the constructor returns.
    if (!loaded.Name.isEmpty()) {
        m_root->Name = loaded.Name;
        m_root->Text = loaded.Text;
        m_root->Attributes = std::move(loaded.Attributes);
        m_root->Children = std::move(loaded.Children);
        for (auto& child : m_root->Children)
            child->Parent = m_root.get();
    }
}

TXMLConfigFile::~TXMLConfigFile()
{
    // While an earlier failure unwinds the caller, a second attempt would only fail again.
    if (!AutoSave || m_closed || std::uncaught_exceptions() > m_uncaught)
        return;
    // Every failure of Save is caught, so no exception leaves the destructor.
    try {
        Save();
    } catch (const Error& e) {
        ShowProgramMessage(e.text(), mkError);
    } catch (const std::exception& e) {
        ShowProgramMessage(QString::fromUtf8(e.what()), mkError);
    }
}

// Searches only the direct children of m_current, comparing UTF-8 bytes with case; the first match
// wins.
bool TXMLConfigFile::OpenKey(const QString& name, bool canCreate)
{
    // CloseKey may save when AutoSave is set, and may throw, before the cursor goes back to the
    // root.
    if (name.isEmpty()) {
        CloseKey();
        m_current = m_root.get();
        return true;
    }
    const QByteArray key = name.toUtf8();
    for (const auto& child : m_current->Children) {
        if (child->Name == key) {
            m_current = child.get();
            return true;
        }
    }
    // Without canCreate, m_current is left unchanged on a miss.
    if (!canCreate)
        return false;
    auto child = std::make_unique<TXMLElement>();
    child->Name = key;
    child->Parent = m_current;
    m_current = child.get();
    // Parent is the element that was current, so the new child is appended to the element the
    // search ran over.
    m_current->Parent->Children.push_back(std::move(child));
    return true;
}

// The save comes before the climb: a Save that throws leaves the cursor where it was.
void TXMLConfigFile::CloseKey()
{
    if (AutoSave)
        Save();
    if (m_current->Parent)
        m_current = m_current->Parent;
}

void TXMLConfigFile::Save()
{
    // Everything after the fault would be lost: the file stays as the user has it.
    if (Damaged())
        throw Error(m_damage + QStringLiteral("\nSoubor se nepřepíše."));
    try {
        platform::WriteFileAtomically(m_fileName, Serialize());
    } catch (const platform::EFileWriteError& e) {
        throw Error(QStringLiteral("Konfigurační soubor \"%1\" nelze uložit: %2").arg(m_fileName, e.Reason()));
    }
}

// m_closed is set before saving, so even a Save that throws keeps the destructor from trying
// again.
void TXMLConfigFile::Close()
{
    if (m_closed)
        return;
    m_closed = true;
    if (AutoSave)
        Save();
}

// The bytes exactly as stored, with no decoding of encoding.
QByteArray TXMLConfigFile::ReadBytes(const QString& name, const QByteArray& defaultValue) const
{
    const TXMLAttribute* a = FindAttribute(*m_current, name.toUtf8());
    return a ? a->Value : defaultValue;
}

// The stored bytes are decoded with the encoding the file declares; see DecodeSettingsText.
QString TXMLConfigFile::ReadString(const QString& name, const QString& defaultValue) const
{
    const TXMLAttribute* a = FindAttribute(*m_current, name.toUtf8());
    return a ? DecodeSettingsText(a->Value, m_encoding) : defaultValue;
}

// Accepts an optional sign followed by digits, with nothing else, not even spaces. "12a", " 5" and
// "-" all give the default.
int TXMLConfigFile::ReadInteger(const QString& name, int defaultValue) const
{
    const QByteArray text = ReadBytes(name, QByteArray());
    if (text.isEmpty())
        return defaultValue;
    qsizetype i = 0;
    bool negative = false;
    if (text[0] == '+' || text[0] == '-') {
        negative = text[0] == '-';
        i = 1;
    }
    if (i >= text.size())
        return defaultValue;
    long long value = 0;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        if (c < '0' || c > '9')
            return defaultValue;
        value = value * 10 + (c - '0');
        // Stopping past 2147483648 keeps long long from overflowing on long digit strings. It also
        // lets "-2147483648" through as the lowest int.
        if (value > 2147483648LL)
            return defaultValue;
    }
    if (negative)
        value = -value;
    // "+2147483648" passes the digit loop and is refused here; after negation, "-2147483648" fits.
    if (value > 2147483647LL || value < -2147483648LL)
        return defaultValue;
    return int(value);
}

bool TXMLConfigFile::ReadBool(const QString& name, bool defaultValue) const
{
    // 10 serves as a marker for "not a number". A stored "10" therefore also reaches the text
    // comparison and reads false, as any number but -1 would.
    const int number = ReadInteger(name, 10);
    if (number != 10)
        return number == -1;
    return ReadString(name, defaultValue ? QStringLiteral("True") : QStringLiteral("False")) == QLatin1String("True");
}

// The first attribute whose name matches ignoring ASCII case is overwritten in place, keeping its
// spelling and its position. Otherwise the new attribute is appended last.
void TXMLConfigFile::WriteBytes(const QString& name, const QByteArray& value)
{
    const QByteArray key = name.toUtf8();
    bool found = false;
    for (TXMLAttribute& a : m_current->Attributes) {
        if (SameAsciiCaseless(a.Name, key)) {
            a.Value = value;
            found = true;
            break;
        }
    }
    if (!found)
        m_current->Attributes.push_back({key, value});
    Save();
}

void TXMLConfigFile::WriteString(const QString& name, const QString& value)
{
    // Text that reads the same as the stored value keeps the stored bytes.
    const TXMLAttribute* a = FindAttribute(*m_current, name.toUtf8());
    // With ISO-8859-1 declared, a stored byte 0xE9 reads as "é"; writing "é" again keeps that one
    // byte instead of the two UTF-8 bytes.
    const QByteArray bytes = a && DecodeSettingsText(a->Value, m_encoding) == value ? a->Value : value.toUtf8();
    WriteBytes(name, bytes);
}

// QByteArray::number writes plain decimal, which ReadInteger reads back for any int.
void TXMLConfigFile::WriteValue(const QString& name, int value) { WriteBytes(name, QByteArray::number(value)); }

void TXMLConfigFile::WriteValue(const QString& name, bool value)
{
    WriteBytes(name, value ? QByteArrayLiteral("True") : QByteArrayLiteral("False"));
}

void TXMLConfigFile::WriteValue(const QString& name, const QString& value) { WriteString(name, value); }

// Counts every attribute, duplicates included, in stored order.
int TXMLConfigFile::ValueCount() const { return int(m_current->Attributes.size()); }

// Names are decoded like values, with the declared encoding as fallback.
QString TXMLConfigFile::ReadNameAt(int index, const QString& defaultValue) const
{
    if (index < 0 || index >= ValueCount())
        return defaultValue;
    return DecodeSettingsText(m_current->Attributes[size_t(index)].Name, m_encoding);
}

QString TXMLConfigFile::ReadValueAt(int index, const QString& defaultValue) const
{
    if (index < 0 || index >= ValueCount())
        return defaultValue;
    return DecodeSettingsText(m_current->Attributes[size_t(index)].Value, m_encoding);
}

// The declaration is written with single quotes and no line break; SerializeTree starts every
// element on a new CRLF line.
QByteArray TXMLConfigFile::Serialize() const
{
    QByteArray out = "<?xml version='" + m_version + "' encoding='" + m_encoding + "' ?>";
    SerializeTree(out, *m_root);
    return out;
}

QString TXMLConfigFile::CurrentName() const { return DecodeSettingsText(m_current->Name, m_encoding); }

QString DecodeSettingsText(const QByteArray& bytes, const QByteArray& declaredEncoding)
{
    // Pure ASCII is valid UTF-8 and always takes this path, whatever encoding is declared.
    if (QUtf8StringView(bytes).isValidUtf8())
        return QString::fromUtf8(bytes);
    // An 8-bit encoding Qt knows by that name; UTF-8, UTF-16 and UTF-32 cannot be what these bytes are.
    const QByteArray name = declaredEncoding.trimmed().toLower();
    // The name is trimmed and lower-cased, so " Windows-1250 " asks Qt for "windows-1250".
    if (!name.startsWith("utf") && !name.startsWith("ucs")) {
        // An unknown name gives an invalid decoder, and bytes that do not fit the encoding set
        // hasError; both fall through to Latin-1.
        QStringDecoder decoder(name.constData());
        if (decoder.isValid()) {
            const QString text = decoder.decode(bytes);
            if (!decoder.hasError())
                return text;
        }
    }
    // ISO-8859-1 maps every byte to a character, so nothing is lost whatever wrote the bytes.
    return QString::fromLatin1(bytes);
}

} // namespace lumivo::config
