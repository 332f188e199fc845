// qrv47: the pager programming window.
#include <QApplication>
#include <QTimer>
#include <cstdio>
#include <iostream>

#include "editor/product_texts.h"
#include "language/language_setup.h"
#include "station/batch_log.h"
#include "station/output_text.h"
#include "station/pager_backup.h"
#include "station/program_folder.h"
#include "station/station_settings.h"
#include "ui/app_options.h"
#include "ui/application.h"
#include "ui/desktop_identity.h"
#include "ui/focus_style.h"
#include "ui/signal_close.h"
#include "ui/splash_window.h"

int main(int argc, char** argv) {
    // Help and version are answered without a display, before Qt looks for one.
    for (int i = 1; i < argc; ++i) {
        const std::string word = argv[i];
        if (word == "--help" || word == "-h") {
            std::cout << qrv47::ui::usage_text();
            return 0;
        }
        if (word == "--version") {
            std::cout << qrv47::editor::version_text("qrv47");
            return 0;
        }
    }
    // Qt takes its own options (-platform ...) out of argv first.
    QApplication app(argc, argv);
    // Qt set every locale category from the environment: the language is the locale's, but the
    // numbers the program writes and reads go back to "C" (a German desktop would otherwise
    // save "12,50" in an exported text and read a typed "146.52" as 146).
    qrv47::set_up_language(qrv47::station::station_language());
    std::vector<std::string> words(argv + 1, argv + argc);
    const qrv47::ui::ParsedOptions parsed = qrv47::ui::parse_app_options(words);
    if (!parsed.error.empty()) {
        std::cerr << "qrv47: " << parsed.error << "\n" << qrv47::ui::usage_text();
        return 2;
    }
    if (parsed.options.help) {
        std::cout << qrv47::ui::usage_text();
        return 0;
    }
    if (parsed.options.version) {
        std::cout << qrv47::editor::version_text("qrv47");
        return 0;
    }
    std::string folder;
    if (qrv47::Status s = qrv47::station::ensure_program_folder(folder); !s) {
        std::cerr << "qrv47: " << s.message() << "\n";
        return 1;
    }
    // The station's settings fill what the command line left out.
    qrv47::ui::AppOptions options = parsed.options;
    std::vector<std::string> warnings;
    if (qrv47::Status s = qrv47::ui::apply_station_settings(options, folder, warnings); !s) {
        std::cerr << "qrv47: " << s.message() << "\n";
        return 1;
    }
    for (const std::string& w : warnings) std::cerr << "qrv47: " << w << "\n";
    if (!options.link.log.empty()) {
        // A run must not program pagers it cannot log.
        qrv47::station::ProductionLog log;
        if (qrv47::Status s = log.open(options.link.log, {}); !s) {
            std::cerr << "qrv47: " << qrv47::station::terminal_text(s.message()) << "\n";
            return 1;
        }
    }
    if (!options.link.backup_dir.empty()) {
        // Nor pagers it cannot back up: a mistyped folder would fail every one of them.
        if (qrv47::Status s = qrv47::station::check_backup_folder(options.link.backup_dir); !s) {
            std::cerr << "qrv47: " << qrv47::station::terminal_text(s.message()) << "\n";
            return 1;
        }
    }
    app.setStyle(new qrv47::ui::FocusStyle);
    qrv47::ui::identify_to_desktop();

    qrv47::ui::QtOperator op;
    qrv47::ui::Application session(op, options, folder);
    session.set_command_line(parsed.options);
    // The splash first; half a second later the main window, whose load step starts the
    // splash's closing timer.  The editor's half of the load step runs before the window is
    // first painted, the rest (the probe, default.tbl) with the window on the screen, so its
    // messages have a window.
    qrv47::ui::SplashWindow splash(options.link.link, [&session] {
        session.start_editor();
        session.window().show();
        session.start_link_after_first_paint();
    });
    // A box shown while the splash is up would be hidden under it.
    op.hooks.before_box = [&splash] { splash.give_way(); };
    session.load_started = [&splash] { splash.load_started(); };
    session.load_finished = [&splash] { splash.load_finished(); };
    splash.start();
    // A signal closes the window as its close button does, once no pager is being written.
    qrv47::ui::SignalClose signal_close(
        session.window(), [&session] { return session.editor().pager_in_progress(); });
    return app.exec();
}
