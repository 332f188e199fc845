/*
 * Shows the manual page as text in a dialog. manual_text() tries to render the built-in groff
 * source with an external groff process. If groff cannot start, fails, times out or prints
 * nothing, it falls back to plain_page(), which strips the markup itself. The dialog puts the
 * command-line note above a read-only text box that holds that text.
 */
#include "ui/manual_window.h"

#include <QFontDatabase>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProcess>
#include <QRegularExpression>
#include <QVBoxLayout>

namespace qrv47::ui {

namespace {

// Wraps the built-in source so an empty page shows up as an empty array, which manual_text()
// checks.
QByteArray page_source() {
    return QByteArray(manual_page_source());
}

// The page's text without groff: requests dropped, font escapes removed.
QString plain_page(const QByteArray& source) {
    // Builds the text line by line. A request line (one starting with '.') is dropped unless it is
    // one of the head or font requests matched below.
    QStringList out;
    for (const QString& line : QString::fromUtf8(source).split(QLatin1Char('\n'))) {
        if (line.startsWith(QLatin1Char('.'))) {
            // Section heads and bold or italic lines keep their words.
            static const QRegularExpression words(
                QStringLiteral("^\\.(SH|SS|B|I|BR|RB|IR|RI)\\s+"));
            const auto m = words.match(line);
            // Other requests, and a matched request with no words after it, add nothing. Examples
            // are ".TH", ".PP" and a bare ".B".
            if (!m.hasMatch()) continue;
            QString rest = line.mid(m.capturedLength());
            rest.remove(QLatin1Char('"'));
            // A section head gets a blank line before it. For example, `.SH "SEE ALSO"` yields
            // "\nSEE ALSO", which the join turns into an empty line followed by the head.
            out << (m.captured(1) == QLatin1String("SH") ? QStringLiteral("\n") + rest : rest);
            continue;
        }
        out << line;
    }
    QString text = out.join(QLatin1Char('\n'));
    // The escapes are removed only after the join, so they go from body lines as well as from the
    // kept request words.
    static const QRegularExpression font(QStringLiteral("\\\\f[BIRP]"));
    text.remove(font);
    text.replace(QStringLiteral("\\-"), QStringLiteral("-"));
    text.replace(QStringLiteral("\\(em"), QStringLiteral("—"));
    text.replace(QStringLiteral("\\c"), QString());
    return text;
}

}  // namespace

QString manual_text() {
    const QByteArray source = page_source();
    // Without a built-in page, groff is not run at all.
    if (source.isEmpty()) return QStringLiteral("The manual is not built into this program.");
    QProcess groff;
    // -t runs tables through tbl. -P passes -cbou to the terminal driver, so the output has no
    // escape sequences, overstrike bold or underlining for the text box to show.
    groff.start(QStringLiteral("groff"), {QStringLiteral("-t"), QStringLiteral("-man"),
                                          QStringLiteral("-Tutf8"), QStringLiteral("-P-cbou")});
    // The source is written only once groff has started. A process that has not started within 2 s
    // is killed, and the stripped source is used instead.
    if (groff.waitForStarted(2000)) {
        groff.write(source);
        groff.closeWriteChannel();
        // Output counts only after a normal exit with code 0 within 5 s, and only if it is not
        // blank. Every other case falls through to plain_page().
        if (groff.waitForFinished(5000) && groff.exitStatus() == QProcess::NormalExit &&
            groff.exitCode() == 0) {
            const QString text = QString::fromUtf8(groff.readAllStandardOutput());
            if (!text.trimmed().isEmpty()) return text;
        }
    } else {
        groff.kill();
    }
    return plain_page(source);
}

QString command_line_note() {
    return QStringLiteral(
        "Everything the window does can also be done from a shell with qrv47ctl, installed "
        "beside qrv47: run \"qrv47ctl --help\" for its commands and \"man qrv47ctl\" for its "
        "manual.");
}

ManualWindow::ManualWindow(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frmManual"));
    setWindowTitle(QStringLiteral("QRV47 Manual"));
    setAccessibleName(windowTitle());
    auto* layout = new QVBoxLayout(this);
    auto* note = new QLabel(command_line_note(), this);
    note->setObjectName(QStringLiteral("lblCommandLine"));
    note->setWordWrap(true);
    note->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(note);
    auto* text = new QPlainTextEdit(this);
    text->setObjectName(QStringLiteral("txtManual"));
    text->setAccessibleName(QStringLiteral("Manual"));
    text->setReadOnly(true);
    // A fixed-width font keeps groff's columns and indents lined up.
    text->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    text->setPlainText(manual_text());
    layout->addWidget(text);
    resize(640, 560);
}

}  // namespace qrv47::ui
