#pragma once

// Why no customer display shows though one was asked for, as the host program tells it. The host
// runs the till in its own process and keeps the sentence on an object of the application, named
// `display_problem::holderName`, in its property `display_problem::property`: empty (or no such
// object) while the display shows or none was asked for.

#include <QObject>
#include <QPointer>
#include <QString>

namespace display_problem {
inline constexpr char holderName[] = "tavrilo-customer-display";
inline constexpr char property[] = "problem";
} // namespace display_problem

// Follows the host's sentence from the moment it is made.
class DisplayProblemWatch : public QObject {
    Q_OBJECT
public:
    explicit DisplayProblemWatch(QObject *parent = nullptr);

    QString problem() const;

signals:
    void changed();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QPointer<QObject> m_holder;
};
