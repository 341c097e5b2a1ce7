// The program is built in floors, each using only the floors below it and its own:
//   platform → formats, imaging, video, config → camera → printing, workspace → app, cli, tools
// and in every part, core/ code never reaches into ui/. These tests read the sources and the build files, so a
// change that makes a lower floor depend on a higher one, or two headers include each other, fails here with
// the file and line that does it.
#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QStringList>
#include <QTextStream>

#include <functional>
#include <optional>

namespace {

// LUMIVO_SOURCE_DIR must be defined by the build as the tree that holds the part directories.
const QString SourceRoot = QStringLiteral(LUMIVO_SOURCE_DIR);

// Gives nullopt for any name not listed, so includes such as "tests/..." and build targets outside
// the parts are left out of every check.
std::optional<int> FloorOf(const QString& part)
{
    static const QHash<QString, int> floors = {
        {QStringLiteral("platform"), 0},  {QStringLiteral("formats"), 1}, {QStringLiteral("imaging"), 1},
        {QStringLiteral("video"), 1},     {QStringLiteral("config"), 1},  {QStringLiteral("camera"), 2},
        {QStringLiteral("printing"), 3},  {QStringLiteral("workspace"), 3}, {QStringLiteral("app"), 4},
        {QStringLiteral("cli"), 4},       {QStringLiteral("tools"), 4},
    };
    const auto it = floors.find(part);
    if (it == floors.end())
        return std::nullopt;
    return *it;
}

// The same names as the floor table, so every file found here has a floor.
QStringList Parts()
{
    return {QStringLiteral("platform"), QStringLiteral("formats"),   QStringLiteral("imaging"),
            QStringLiteral("video"),    QStringLiteral("config"),    QStringLiteral("camera"),
            QStringLiteral("printing"), QStringLiteral("workspace"), QStringLiteral("app"),
            QStringLiteral("cli"),      QStringLiteral("tools")};
}

struct TInclude {
    QString File; // relative to the source root
    int Line = 0;
    QString Target; // as written, relative to the source root
};

// Every project include ("part/...") of every source file of the program's parts.
QList<TInclude> ProjectIncludes()
{
    // Matches only quoted includes and captures the path between the quotes, so angle-bracket
    // library headers never match.
    static const QRegularExpression include(QStringLiteral(R"re(^\s*#\s*include\s+"([^"]+)")re"));
    QList<TInclude> result;
    const QDir root(SourceRoot);
    for (const QString& part : Parts()) {
        QDirIterator it(root.filePath(part), {QStringLiteral("*.h"), QStringLiteral("*.cpp")}, QDir::Files,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            QFile file(path);
            // A file that cannot be opened is skipped without a failure; the size checks in the
            // tests catch a tree that is missing altogether.
            if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
                continue;
            QTextStream in(&file);
            int line = 0;
            while (!in.atEnd()) {
                const QString text = in.readLine();
                ++line;
                const auto match = include.match(text);
                // The first path segment decides: "config/core/uOptions.h" counts because "config"
                // has a floor, while a bare "Printer.h" gives nullopt and is dropped.
                if (match.hasMatch() && FloorOf(match.captured(1).section(QLatin1Char('/'), 0, 0)))
                    result.push_back({root.relativeFilePath(path), line, match.captured(1)});
            }
        }
    }
    return result;
}

TEST(Structure, NoFloorIncludesAHigherOneAndCoreNeverIncludesUi)
{
    const QList<TInclude> includes = ProjectIncludes();
    // Without this guard, a scan that found no sources would pass every check vacuously.
    ASSERT_GT(includes.size(), 200) << "the sources were not found under " << SourceRoot.toStdString();
    QStringList faults;
    for (const TInclude& inc : includes) {
        const QString from = inc.File.section(QLatin1Char('/'), 0, 0);
        const QString to = inc.Target.section(QLatin1Char('/'), 0, 0);
        // Both lookups have values: the target passed the filter in ProjectIncludes, and the file
        // lies under one of Parts. For example, camera (2) including printing (3) fails, while
        // imaging including config, both 1, passes.
        if (*FloorOf(to) > *FloorOf(from))
            faults << QStringLiteral("%1:%2 includes %3 from a higher floor").arg(inc.File).arg(inc.Line).arg(inc.Target);
        // The second path segment is the layer, so "printing/core/x.cpp" including
        // "printing/ui/y.h" is reported.
        if (inc.File.section(QLatin1Char('/'), 1, 1) == QLatin1String("core") &&
            inc.Target.section(QLatin1Char('/'), 1, 1) == QLatin1String("ui"))
            faults << QStringLiteral("%1:%2 core code includes %3").arg(inc.File).arg(inc.Line).arg(inc.Target);
    }
    EXPECT_TRUE(faults.isEmpty()) << faults.join(QLatin1Char('\n')).toStdString();
}

TEST(Structure, NoLibraryLinksAHigherFloorOrCoreLinksUi)
{
    // lumivo_library(NAME SOURCES ... LIBS ...) in each part's build file.
    static const QRegularExpression block(QStringLiteral(R"(lumivo_library\(\s*(\w+)([^)]*)\))"));
    // Names of the form part_layer, such as printing_ui, split into the part and the layer.
    static const QRegularExpression library(QStringLiteral(R"(^([a-z]+)_([a-z]+)$)"));
    QStringList faults;
    int libraries = 0;
    for (const QString& part : Parts()) {
        QFile file(QDir(SourceRoot).filePath(part + QStringLiteral("/CMakeLists.txt")));
        if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
            continue;
        const QString text = QString::fromUtf8(file.readAll());
        for (auto it = block.globalMatch(text); it.hasNext();) {
            const auto match = it.next();
            const QString name = match.captured(1);
            const auto own = library.match(name);
            // Targets that do not follow part_layer, or whose part has no floor, are skipped and
            // not counted.
            if (!own.hasMatch() || !FloorOf(own.captured(1)))
                continue;
            ++libraries;
            const QString body = match.captured(2);
            // Everything after LIBS is split on whitespace. Qt targets and other names that do not
            // fit part_layer are dropped by the check below.
            const qsizetype libsAt = body.indexOf(QLatin1String("LIBS"));
            if (libsAt < 0)
                continue;
            for (const QString& dependency : body.mid(libsAt + 4).split(QRegularExpression(QStringLiteral("\\s+")),
                                                                          Qt::SkipEmptyParts)) {
                const auto dep = library.match(dependency);
                if (!dep.hasMatch() || !FloorOf(dep.captured(1)))
                    continue;
                if (*FloorOf(dep.captured(1)) > *FloorOf(own.captured(1)))
                    faults << QStringLiteral("%1 links %2 from a higher floor").arg(name, dependency);
                if (own.captured(2) == QLatin1String("core") && dep.captured(2) == QLatin1String("ui"))
                    faults << QStringLiteral("%1 links the windows' library %2").arg(name, dependency);
            }
        }
    }
    // Guards against passing vacuously when no build file is read.
    ASSERT_GT(libraries, 10) << "the build files were not found under " << SourceRoot.toStdString();
    EXPECT_TRUE(faults.isEmpty()) << faults.join(QLatin1Char('\n')).toStdString();
}

// The cycles a depth-first walk of the include graph closes, each written "a → b → a": at least one for every
// group of files that reach each other.
QStringList FindCycles(const QHash<QString, QStringList>& graph)
{
    // A file absent from the map has state 0, not yet visited.
    QHash<QString, int> state; // 1 on the path, 2 done
    QStringList path;
    QStringList cycles;
    std::function<void(const QString&)> visit = [&](const QString& file) {
        state[file] = 1;
        path << file;
        // A file that includes nothing has no key, so value() gives an empty list.
        for (const QString& next : graph.value(file)) {
            if (state.value(next) == 1)
                cycles << (path.mid(path.indexOf(next)) << next).join(QStringLiteral(" → "));
            else if (state.value(next) == 0)
                visit(next);
        }
        path.removeLast();
        // A finished file is never walked again, so a.h's later edge to c.h and d.h's edge to c.h
        // add no second copy of that cycle.
        state[file] = 2;
    };
    QStringList files = graph.keys();
    // QHash order varies from run to run; sorting fixes the walk order and so the order of the
    // cycles reported.
    files.sort();
    for (const QString& file : files)
        if (state.value(file) == 0)
            visit(file);
    return cycles;
}

TEST(Structure, CycleFinderSeesIndirectCycles)
{
    const QHash<QString, QStringList> graph = {
        {QStringLiteral("a.cpp"), {QStringLiteral("a.h")}},
        {QStringLiteral("a.h"), {QStringLiteral("b.h"), QStringLiteral("c.h")}},
        {QStringLiteral("b.h"), {QStringLiteral("c.h")}},
        {QStringLiteral("c.h"), {QStringLiteral("a.h")}},
        {QStringLiteral("d.h"), {QStringLiteral("c.h"), QStringLiteral("e.h")}},
        {QStringLiteral("e.h"), {QStringLiteral("f.h")}},
        {QStringLiteral("f.h"), {QStringLiteral("e.h")}},
    };
    const QStringList cycles = FindCycles(graph);
    ASSERT_EQ(cycles.size(), 2) << cycles.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(cycles[0], QStringLiteral("a.h → b.h → c.h → a.h"));
    EXPECT_EQ(cycles[1], QStringLiteral("e.h → f.h → e.h"));
}

TEST(Structure, NoIncludeCycle)
{
    QHash<QString, QStringList> graph;
    // Targets are written relative to the source root, like the file keys, so an edge leads to the
    // key of the file it includes.
    for (const TInclude& inc : ProjectIncludes())
        graph[inc.File] << inc.Target;
    const QStringList cycles = FindCycles(graph);
    EXPECT_TRUE(cycles.isEmpty()) << cycles.join(QLatin1Char('\n')).toStdString();
}

} // namespace
