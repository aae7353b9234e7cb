// SPDX-License-Identifier: GPL-3.0-or-later
// The cases every settings window shares, run from one row per window: frame and keys, what an
// opening shows, what Save writes, leaving without saving, Enter on Save, a saved change shown
// again. Each window's suite derives from the driver and adds its own data and cases.
#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QSize>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

#include "SettingsDlgTestSupport.h"
#include "dialogs/CSettingsDlgBase.h"
#include "settings/ConverterSettings.h"

namespace vlk::test {

// One settings window as the shared cases drive it.
struct SettingsWindow {
    // Short name: picks the row, and names the window's screenshot.
    QString name;
    // Makes the window editing its part of the record.
    std::function<std::unique_ptr<CSettingsDlgBase>(ConverterSettings&)> make{};
    // The window's part of the record as bytes, and back.
    std::function<QByteArray(const ConverterSettings&)> part{};
    std::function<void(ConverterSettings&, const QByteArray&)> setPart{};
    int templateId = 0;
    QString caption;
    QSize units;  // client size in dialog units
    int saveId = 0;
    int cancelId = 0;
    // Every control that shows a field of the part (and the labels that modes enable), in the
    // order the suites' expected lists use.
    QList<int> fields;
    // A part shown at an earlier opening, which must leave nothing behind in the controls.
    QByteArray previous;
    // User steps that change what the window shows.
    QStringList changes;
    // A control (not a push button) on which Enter saves, as on Save itself.
    int enterSaves = 0;
    // The MP3 windows' VBR bitrate range: the two lists and the steps that choose VBR.
    int vbrMinimum = 0;
    int vbrMaximum = 0;
    QStringList vbrMode{};
};

// Every settings window, one row each.
const QList<SettingsWindow>& SettingsWindows();

// The window of a row over a default record of its own.
struct Fixture {
    explicit Fixture(const SettingsWindow& window) : dialog(window.make(record)) {}
    Fixture(const Fixture&) = delete;
    Fixture& operator=(const Fixture&) = delete;
    template <class Dialog>
    Dialog& As() {
        return static_cast<Dialog&>(*dialog);
    }

    ConverterSettings record = DefaultSettings();
    std::unique_ptr<CSettingsDlgBase> dialog;
};

class SettingsDlgSuite : public QObject {
    Q_OBJECT

  protected:
    // The row of that name; a name without a row ends the program.
    explicit SettingsDlgSuite(const QString& windowName);

    const SettingsWindow& Window() const { return window_; }
    // The window's own rows for the shared cases, in the columns those add: "stored" (the
    // part, see Raw) and "shown" (see Shown) for shows; "stored", "steps" (see Apply) and
    // "saved" for save.
    virtual void AddShowRows() const = 0;
    virtual void AddSaveRows() const = 0;

  private slots:
    void frameAndKeys();
    void shows_data();
    void shows();
    void save_data();
    void save();
    void closingWithoutSave_data();
    void closingWithoutSave();
    void enterOnSaveSaves();
    void savedChangesShowAgain();
    void controlsAreNamedForScreenReaders();

  private:
    const SettingsWindow& window_;
};

// The MP3 windows add their VBR bitrate range, which never lets the minimum pass the maximum.
class Mp3SettingsDlgSuite : public SettingsDlgSuite {
    Q_OBJECT

  protected:
    using SettingsDlgSuite::SettingsDlgSuite;

  private slots:
    void vbrRange_data();
    void vbrRange();
};

}  // namespace vlk::test
