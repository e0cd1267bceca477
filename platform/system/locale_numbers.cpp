/*
 * Writes and reads numbers in the user's locale through QLocale.
 */
#include "platform/system/locale_numbers.h"

#include <QLocale>
#include <QString>
#include <cmath>

#include "platform/qt_text.h"

std::string LocaleNumberText(float value) {
  QLocale locale;
  locale.setNumberOptions(QLocale::OmitGroupSeparator);
  // Whole values below 1e15 go through long long as plain digits, so 3.0f gives "3", never an
  // exponent.
  if (std::isfinite(value) && value == std::trunc(value) && std::fabs(value) < 1e15f)
    return QString::number(static_cast<long long>(value)).toStdString();
  return locale.toString(static_cast<double>(value), 'g', 7).toStdString();
}

std::optional<double> LocaleNumberValue(std::string_view text) {
  const QString q = ToQString(text).trimmed();
  bool ok = false;
  double value = QLocale().toDouble(q, &ok);
  // The C locale reads "1.5" where the locale's point is a comma.
  if (!ok) value = QLocale::c().toDouble(q, &ok);
  if (!ok || !std::isfinite(value)) return std::nullopt;
  return value;
}
