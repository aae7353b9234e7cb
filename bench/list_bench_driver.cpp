// SPDX-License-Identifier: GPL-3.0-or-later
// The main window listing a folder as `vlk FOLDER` does, timed through its own signals: when the
// window is shown, when the first rows and the last description arrive; then sorting and removing
// every row. Prints "name seconds" lines for list_bench.sh.
#include <QApplication>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QTimer>
#include <cstdio>

#include "app/CConverterDlg.h"
#include "app/CFileListView.h"

namespace {

void Say(const char* name, qint64 ns) {
    std::printf("%s %.4f\n", name, double(ns) / 1e9);
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
    QElapsedTimer clock;
    clock.start();
    if (argc != 2) {
        std::fprintf(stderr, "usage: vlk_list_bench FOLDER\n");
        return 2;
    }
    QApplication app(argc, argv);
    vlk::CConverterDlg window;
    vlk::CFileListView* list = window.FileList();
    bool firstRows = true;
    QObject::connect(list->model(), &QAbstractItemModel::rowsInserted, &window, [&] {
        if (firstRows) Say("first_rows", clock.nsecsElapsed());
        firstRows = false;
    });
    bool measured = false;
    QObject::connect(list, &vlk::CFileListView::allDescribed, &window, [&] {
        if (measured) return;
        measured = true;
        Say("last_row", clock.nsecsElapsed());
        std::printf("rows %d\n", list->RowCount());
        // Sorting by size and by path, then every row removed through the window's command.
        QElapsedTimer step;
        step.start();
        emit list->header()->sectionClicked(vlk::CFileListView::kSizeColumn);
        emit list->header()->sectionClicked(vlk::CFileListView::kSourceColumn);
        QApplication::processEvents();
        Say("sort_twice", step.nsecsElapsed());
        step.restart();
        list->selectAll();
        window.OnRemoveFiles();
        QApplication::processEvents();
        Say("remove_all", step.nsecsElapsed());
        QApplication::exit(0);
    });
    window.show();
    Say("window_shown", clock.nsecsElapsed());
    window.AddSourcesInBackground({QString::fromLocal8Bit(argv[1])});
    const int status = QApplication::exec();
    // The settings of this run are not the user's: nothing is saved on the way out.
    return status;
}
