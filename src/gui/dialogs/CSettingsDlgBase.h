// SPDX-License-Identifier: GPL-3.0-or-later
// What every settings window does alike: frame, keys, Save and Cancel, control helpers.
#pragma once

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string_view>
#include <vector>

#include "settings/ConfFile.h"
#include "settings/ConverterSettings.h"
#include "settings/OptionTable.h"
#include "support/DialogUnits.h"

class QGroupBox;
class QLabel;
class QRadioButton;
class QSlider;

namespace vlk {

class CXTargetButton;

// A settings window edits its options of the record in place. It reads them at every opening and
// writes them only on Save (or Enter anywhere but on Cancel); Cancel, Esc and the close box
// close it without writing. Each control that shows an option is bound to the option's row of the
// option table, which says where the record keeps it and which values it takes.
class CSettingsDlgBase : public QDialog {
    Q_OBJECT

  public:
    // An opening starts from the stored sub-record, not from what the controls held last time.
    void setVisible(bool visible) override;

    // The record edited in place, handed over once by the main window.
    void SetSettings(ConverterSettings* record) { record_ = record; }
    // vlk.conf, where "same as the source" choices are kept; without it they are not offered.
    void SetLayoutConf(ConfFile* conf);

    CXTargetButton* SaveButton() const { return saveButton_; }
    CXTargetButton* CancelButton() const { return cancelButton_; }

  public slots:
    // Writes every field the window shows, then closes it with the OK result.
    void OnSave();
    void OnCancel();

  protected:
    // A fixed-size modal window of width x height dialog units; templateId becomes its
    // objectName.
    CSettingsDlgBase(int templateId, const QString& caption, int width, int height,
                     QWidget* parent);

    // Shows the stored options in the bound controls; windows whose modes enable controls add
    // that after calling this.
    virtual void LoadFromRecord();
    // Writes the bound controls into the record. A list without a selection and a radio group
    // without a checked button leave their option as it was.
    virtual void SaveToRecord();
    ConverterSettings* Record() const { return record_; }
    // The stored number of an option (a code, a flag), for the windows' mode rules.
    int32_t Stored(std::string_view key) const;

    // Binds a control to the option of key: a check box shows a flag, a radio group the code
    // its buttons carry, a list the position in the option's list, a slider an integer or a
    // position in the option's list. A key the table lacks ends the program at once: it is a
    // mistake in this code, not in anything a user can change.
    template <class Control>
    Control* Bind(Control* control, std::string_view key) {
        bindings_.push_back({control, RowOf(key)});
        return control;
    }
    // The items of a list bound to key, from its values as the user reads them.
    static QStringList OptionItems(std::string_view key);
    // The same for a row of either store.
    static QStringList ChoiceItems(const OptionRow& row);
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;

    const DialogUnits& Units() const { return units_; }

    // Control builders: each places its control in dialog units and names it by its id
    // (0 for controls without one). Controls are made in tab order.
    CXTargetButton* AddIconButton(int id, const QString& text, int iconId, int x, int y, int w,
                                  int h);
    // Save (icon 194) and Cancel (icon 195) side by side, centred on centreX, at y.
    void AddSaveCancel(int saveId, int cancelId, int centreX, int y);
    QGroupBox* AddGroupBox(const QString& title, int x, int y, int w, int h);
    QLabel* AddLabel(int id, const QString& text, int x, int y, int w, int h);
    QCheckBox* AddCheckBox(int id, const QString& text, int x, int y, int w, int h);
    QRadioButton* AddRadio(QButtonGroup* group, int code, int id, const QString& text, int x, int y,
                           int w, int h);
    QButtonGroup* AddRadioGroup();
    // A button of a radio group bound to a Settings.dat option that stands for the vlk.conf
    // flag of key instead ("wav.source_bits"): checked, the flag is set and the stored code is
    // kept as it was; another button clears the flag.
    QRadioButton* AddSourceRadio(QButtonGroup* group, std::string_view key, int id,
                                 const QString& text, int x, int y, int w, int h);
    QComboBox* AddList(int id, const QStringList& items, int x, int y, int w, int h);
    QSlider* AddSlider(int id, int x, int y, int w, int h);

    // Enables or disables the controls named by their ids.
    void EnableControls(std::initializer_list<int> ids, bool enabled);
    // Keeps the VBR minimum at or below the maximum (MP3 bitrates in both): when the user's
    // choice in one list passes the other, the list just changed goes back to the other's
    // position. Equal bitrates are allowed; selections made by code are not coupled.
    void CoupleVbrRange(QComboBox* minimum, QComboBox* maximum);

  private:
    struct Binding {
        QObject* control;
        const OptionRow* row;
    };
    static const OptionRow* RowOf(std::string_view key,
                                  OptionStore store = OptionStore::SettingsFile);
    // Moves a control placed inside a group box's frame into the box.
    template <class Control>
    Control* InBox(Control* control);
    // Names a list or slider after the caption made just before it.
    void Name(QWidget* control);

    ConverterSettings* record_ = nullptr;
    ConfFile* layoutConf_ = nullptr;
    std::vector<Binding> bindings_;
    std::vector<Binding> sourceRadios_;
    DialogUnits units_;
    CXTargetButton* saveButton_ = nullptr;
    CXTargetButton* cancelButton_ = nullptr;
    QPointer<QWidget> caption_;  // the last label or radio button made
};

// Radio groups hold their buttons under the codes they store (1, 2, 3).
// Checks the button of the code; a code without a button leaves the whole group unchecked.
void ShowRadioCode(QButtonGroup* group, int code);
// Lists show the stored index; an index outside the list shows no selection.
void ShowListIndex(QComboBox* list, int32_t index);
// Check boxes show a nonzero flag as checked and store 1 or 0.
inline void ShowFlag(QCheckBox* box, int32_t flag) {
    box->setChecked(flag != 0);
}
inline int32_t TakeFlag(const QCheckBox* box) {
    return box->isChecked() ? 1 : 0;
}

}  // namespace vlk
