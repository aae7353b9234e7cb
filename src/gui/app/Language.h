// SPDX-License-Identifier: GPL-3.0-or-later
// The interface's language: Chinese (the texts as written) or English, chosen from the
// environment the way gettext programs choose theirs.
#pragma once

#include <QString>

namespace vlk {

enum class UiLanguage { Chinese, English };

// The first entry of LANGUAGE, else LC_ALL, LC_MESSAGES, LANG: Chinese when it starts with
// "zh", English for anything else (C, POSIX and unset included).
UiLanguage LanguageFromEnvironment();
// The same decision for one locale name such as "zh_CN.UTF-8" or "en_US".
UiLanguage LanguageOfLocaleName(const QString& name);

// Installs the program's and Qt's own translators for the language (replacing earlier ones) and
// makes it the default locale, so Qt's dialogs and buttons speak it too. Windows made later use it.
void ApplyLanguage(UiLanguage language);

}  // namespace vlk
