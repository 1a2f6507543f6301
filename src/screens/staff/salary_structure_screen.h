#pragma once

#include <QMap>
#include <QWidget>
#include <optional>

#include "config/app_router.h"
#include "models/salary_structure.h"
#include "models/staff.h"

class AppContext;
class LoadingPane;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

// The pay structure of one member: the salary type, its amounts and rates, and the statutory
// deductions. The monthly gross it previews and stores is the one a full month's slip pays (DA on
// basic, HRA on basic plus DA, each empty field at the value it is stored with). Saving, one at a
// time, writes a whole new record effective now, under the loaded structure's id when there was
// one, and closes with true.
class SalaryStructureScreen : public QWidget, public ClosesWith<bool> {
    Q_OBJECT
public:
    SalaryStructureScreen(AppContext& context, Staff staff, QWidget* parent = nullptr);

    // The gross a full month's slip pays for these entries ("" or unreadable counts as the value
    // the record stores for that field).
    struct Entries {
        QString salaryType;
        QString gross, basic, grade, da, hra, conveyance, medical, special;
    };
    static double monthlyGross(const Entries& entries);

    // A field by its key: "gross", "basic", "grade", "da", "hra", "conveyance", "medical",
    // "special", "daily", "hourly", "ot".
    QLineEdit* field(const QString& key) const;
    QString fieldError(const QString& key) const;
    QString previewText() const;
    // Until the structure was read: the form is never saved over one it could not read.
    bool isLoading() const;
    bool isSaving() const { return m_saving; }
    qint64 workingDays() const { return m_workingDays; }
    // Which type card shows: "consolidated", "monthly_fixed", "daily_wage", "hourly" or "".
    QString shownCard() const;

    void setSalaryType(const QString& type);
    void save();

Q_SIGNALS:
    void loaded();
    void saveEnded();

private:
    QLineEdit* amount(const QString& key, QWidget* parent, bool percent = false);
    QWidget* fieldRow(const QString& key, const QString& labelText, QWidget* parent, bool percent = false,
                      bool required = false);
    void populate(const SalaryStructure& s);
    void refresh();
    Entries entries() const;
    double value(const QString& key, double fallback) const;
    SalaryStructure buildRecord() const;
    QString requiredKey() const;

    AppContext& m_context;
    Staff m_staff;
    std::optional<SalaryStructure> m_loadedStructure;
    bool m_built = false;
    bool m_saving = false;
    QString m_salaryType;
    qint64 m_workingDays = 26;

    QPushButton* m_save = nullptr;
    LoadingPane* m_body = nullptr;
    QComboBox* m_type = nullptr;
    QComboBox* m_pfType = nullptr;
    QWidget* m_pfTypeRow = nullptr;
    QMap<QString, QWidget*> m_cards;
    QMap<QString, QLineEdit*> m_fields;
    QMap<QString, QLabel*> m_errors;
    QMap<QString, QCheckBox*> m_toggles;
    QPushButton* m_days26 = nullptr;
    QPushButton* m_days30 = nullptr;
    QWidget* m_preview = nullptr;
    QLabel* m_previewValue = nullptr;
};
