/*
 * Finds the object that holds the host's sentence once, at construction, and watches it through an
 * event filter, passing on changes of that one property as `changed`. `problem` reads the property
 * live and keeps no copy.
 */
#include "features/display/display_problem.h"

#include <QCoreApplication>
#include <QDynamicPropertyChangeEvent>
#include <QVariant>

DisplayProblemWatch::DisplayProblemWatch(QObject *parent) : QObject(parent) {
    if (QCoreApplication *app = QCoreApplication::instance())
        m_holder =
            app->findChild<QObject *>(QLatin1String(display_problem::holderName), Qt::FindDirectChildrenOnly);
    if (m_holder) m_holder->installEventFilter(this);
}

QString DisplayProblemWatch::problem() const {
    return m_holder ? m_holder->property(display_problem::property).toString() : QString();
}

bool DisplayProblemWatch::eventFilter(QObject *watched, QEvent *event) {
    // Qt sends this event after the property is stored, so a slot of `changed` that calls
    // `problem` reads the new sentence.
    if (watched == m_holder && event->type() == QEvent::DynamicPropertyChange &&
        static_cast<QDynamicPropertyChangeEvent *>(event)->propertyName() == display_problem::property)
        emit changed();
    return QObject::eventFilter(watched, event);
}
