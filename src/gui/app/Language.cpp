// SPDX-License-Identifier: GPL-3.0-or-later
// Picking the interface's language and installing the translators for it.
#include "app/Language.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>
#include <memory>

namespace vlk {
namespace {

// Owned here for the program's life; QCoreApplication only borrows them.
std::unique_ptr<QTranslator>& ProgramTranslator() {
    static std::unique_ptr<QTranslator> translator;
    return translator;
}

std::unique_ptr<QTranslator>& QtTranslator() {
    static std::unique_ptr<QTranslator> translator;
    return translator;
}

void Replace(std::unique_ptr<QTranslator>& slot, std::unique_ptr<QTranslator> next) {
    if (slot) QCoreApplication::removeTranslator(slot.get());
    slot = std::move(next);
    if (slot) QCoreApplication::installTranslator(slot.get());
}

}  // namespace

UiLanguage LanguageOfLocaleName(const QString& name) {
    return name.startsWith(QLatin1String("zh")) ? UiLanguage::Chinese : UiLanguage::English;
}

UiLanguage LanguageFromEnvironment() {
    // LANGUAGE is a priority list ("zh_CN:en"); its first entry decides.
    const QString language = qEnvironmentVariable("LANGUAGE").section(QLatin1Char(':'), 0, 0);
    if (!language.isEmpty()) return LanguageOfLocaleName(language);
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const QString value = qEnvironmentVariable(name);
        if (!value.isEmpty()) return LanguageOfLocaleName(value);
    }
    return UiLanguage::English;
}

void ApplyLanguage(UiLanguage language) {
    std::unique_ptr<QTranslator> program;
    std::unique_ptr<QTranslator> qt;
    if (language == UiLanguage::English) {
        // The texts are written in Chinese; English comes from the translation built in.
        program = std::make_unique<QTranslator>();
        if (!program->load(QStringLiteral(":/i18n/vlk_en.qm"))) program.reset();
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    } else {
        // The engines' failure reasons come in English.
        program = std::make_unique<QTranslator>();
        if (!program->load(QStringLiteral(":/i18n/vlk_zh_CN.qm"))) program.reset();
        // Qt's own texts are written in English; Debian ships their Chinese translation.
        qt = std::make_unique<QTranslator>();
        if (!qt->load(QStringLiteral("qtbase_zh_CN"),
                      QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
            qt.reset();
        QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::China));
    }
    Replace(ProgramTranslator(), std::move(program));
    Replace(QtTranslator(), std::move(qt));
}

}  // namespace vlk
