// What every settings window does alike: frame, keys, Save and Cancel, control helpers.
#pragma once

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QString>
#include <QStringList>
#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>

#include "support/DialogUnits.h"

class QGroupBox;
class QLabel;
class QRadioButton;
class QSlider;

namespace vlk {

class CXTargetButton;

// A settings window edits one sub-record in place. It reads the sub-record at every opening and
// writes it only on Save; Cancel, Esc, the close box and Enter outside the push buttons close it
// without writing.
class CSettingsDlgBase : public QDialog {
    Q_OBJECT

  public:
    // An opening starts from the stored sub-record, not from what the controls held last time.
    void setVisible(bool visible) override;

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

    // Shows the stored sub-record in the controls.
    virtual void LoadFromRecord() = 0;
    // Writes the controls into the sub-record.
    virtual void SaveToRecord() = 0;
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
    QComboBox* AddList(int id, const QStringList& items, int x, int y, int w, int h);
    QSlider* AddSlider(int id, int x, int y, int w, int h);

    // Enables or disables the controls named by their ids.
    void EnableControls(std::initializer_list<int> ids, bool enabled);
    // Keeps the VBR minimum at or below the maximum (MP3 bitrates in both): when the user's
    // choice in one list passes the other, the list just changed goes back to the other's
    // position. Equal bitrates are allowed; selections made by code are not coupled.
    void CoupleVbrRange(QComboBox* minimum, QComboBox* maximum);

  private:
    DialogUnits units_;
    CXTargetButton* saveButton_ = nullptr;
    CXTargetButton* cancelButton_ = nullptr;
};

// Radio groups hold their buttons under the codes they store (1, 2, 3).
// Checks the button of the code; a code without a button leaves the whole group unchecked.
void ShowRadioCode(QButtonGroup* group, int code);
// The code of the checked button, or the field unchanged when none is checked.
template <class Field>
void TakeRadioCode(const QButtonGroup* group, Field& field) {
    const int code = group->checkedId();
    if (code > 0) field = Field(code);
}

// Lists show the stored index; an index outside the list shows no selection.
void ShowListIndex(QComboBox* list, int32_t index);
// Index and value together from the selection; with no selection both stay as they were, so no
// value is ever looked up outside its list.
template <class Value, size_t N>
void TakeListChoice(const QComboBox* list, int32_t& index, Value& value,
                    const std::array<Value, N>& values) {
    const int selected = list->currentIndex();
    if (selected < 0 || size_t(selected) >= N) return;
    index = selected;
    value = values[size_t(selected)];
}

// The items of a list from its values, as the user reads them.
template <class Value, size_t N>
QStringList ListItems(const std::array<Value, N>& values) {
    QStringList items;
    for (const Value& value : values) items.append(QString::number(value));
    return items;
}

// Check boxes show a nonzero flag as checked and store 1 or 0.
inline void ShowFlag(QCheckBox* box, int32_t flag) {
    box->setChecked(flag != 0);
}
inline int32_t TakeFlag(const QCheckBox* box) {
    return box->isChecked() ? 1 : 0;
}

}  // namespace vlk
