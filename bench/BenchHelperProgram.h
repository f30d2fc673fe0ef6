#pragma once

#include <stdexcept>
#include <string>

#include <QCoreApplication>
#include <QProcess>
#include <QString>
#include <QStringList>

// Runs one of the benchmark's helper programs (those whose pages need a
// graphical application, which the benchmark's parent process is not) beside
// the benchmark, and gives what it printed; a helper that fails throws with
// what was measured. Header only: the helpers themselves are built from the
// same sources without the rest of the benchmark.
inline QByteArray RunBenchHelper(const QString &program, const QStringList &args, const char *what)
{
    QProcess helper;
    helper.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    if (!env.contains(QStringLiteral("QT_QPA_PLATFORM")))
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    helper.setProcessEnvironment(env);
    helper.start(QCoreApplication::applicationDirPath() + QLatin1Char('/') + program, args);
    if (!helper.waitForFinished(-1) || helper.exitStatus() != QProcess::NormalExit || helper.exitCode() != 0)
        throw std::runtime_error(std::string("the ") + what + " measurement failed");
    return helper.readAllStandardOutput();
}
