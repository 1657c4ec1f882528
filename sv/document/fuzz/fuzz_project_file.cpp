// Opens the input as a project file. What opens is saved, the copy opened again and
// saved again: the copy must open, and the two saves must be the same bytes, or the
// reader and the writer disagree about what a file holds.
#include "project.h"

#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

QTemporaryDir *folder = nullptr;

QString pathOf(const char *name)
{
    return folder->filePath(QString::fromLatin1(name));
}

QByteArray contents(const QString &fileName)
{
    QFile file(fileName);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

[[noreturn]] void fail(const char *what, const QString &detail)
{
    std::fprintf(stderr, "fuzz_project_file: %s: %s\n", what, qPrintable(detail));
    std::abort();
}

} // namespace

// The application object and its screen live until the process ends, where the
// leak check at exit would take them for leaks; what an input leaks is still found
// after every input. fontconfig fills caches of its own as fonts are looked up.
extern "C" const char *__asan_default_options()
{
    return "leak_check_at_exit=0";
}

extern "C" const char *__lsan_default_suppressions()
{
    return "leak:libfontconfig.so\n";
}

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    // Settings, key files and pictures stay in a folder of this run, drawn offscreen.
    static QTemporaryDir home;
    qputenv("HOME", home.path().toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", home.path().toLocal8Bit());
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QGuiApplication application(*argc, *argv);
    // Refusals are the expected answer to most inputs: their trace lines only slow
    // the run down.
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &) {});
    folder = new QTemporaryDir;
    // What is set up once per process (fonts for the default drawing) is set up
    // before the first input, so that it is not taken for a leak of one.
    Project created;
    created.create();
    created.save(pathOf("created.svProject"));
    Project().open(pathOf("created.svProject"));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    {
        QFile input(pathOf("input.svProject"));
        if (!input.open(QIODevice::WriteOnly))
            fail("cannot write the input", input.errorString());
        input.write(reinterpret_cast<const char *>(data), qint64(size));
    }
    Project project;
    if (!project.open(pathOf("input.svProject")))
        return 0;
    if (!project.save(pathOf("first.svProject")))
        fail("the open project did not save", project.errorString());
    Project copy;
    if (!copy.open(pathOf("first.svProject")))
        fail("the saved copy did not open", copy.errorString());
    if (!copy.save(pathOf("second.svProject")))
        fail("the reopened copy did not save", copy.errorString());
    if (contents(pathOf("first.svProject")) != contents(pathOf("second.svProject")))
        fail("saving the reopened copy changed the file", pathOf("second.svProject"));
    return 0;
}
