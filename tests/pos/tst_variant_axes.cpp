/*
 * Checks how a choice between variants is turned into one question for each option type, and how
 * the answers narrow what is left until a single variant remains. The main table plays answers,
 * given as axis index and value, through the functions under test, then compares the axes, the
 * values each axis still offers, the answers held and the variant found. A second table goes the
 * other way, from a set of value ids to the answers they stand for. Results are compared as short
 * texts of ids.
 */
#include "features/menu_browser/variant_axes.h"

#include <QTest>

#include <algorithm>
#include <utility>

using namespace Qt::StringLiterals;
using namespace variant_axes;

using Pickables = std::vector<Pickable>;
using Types = std::vector<VariantOptionType>;
// Each answer given in turn: the axis's index and the value chosen.
using AxisSteps = QList<std::pair<int, std::int64_t>>;
// The macro takes one argument, so a type with a comma inside, like AxisSteps, can only be passed
// under an alias.
Q_DECLARE_METATYPE(Pickables)
Q_DECLARE_METATYPE(Types)
Q_DECLARE_METATYPE(AxisSteps)

namespace {
// The ids run 11, 13, 12, so a list sorted by id would differ from one in the type's own order. No
// choice in the set of three below has 13, so it must not appear on their axis.
const VariantOptionType size{.id = 1,
                             .name = u"Size"_s,
                             .sortOrder = 1,
                             .values = {{.id = 11, .name = u"Small"_s},
                                        {.id = 13, .name = u"Medium"_s},
                                        {.id = 12, .name = u"Large"_s}}};
const VariantOptionType crust{.id = 2,
                              .name = u"Crust"_s,
                              .sortOrder = 2,
                              .values = {{.id = 21, .name = u"Thin"_s}, {.id = 22, .name = u"Thick"_s}}};

Pickable pickable(std::int64_t id, std::vector<std::int64_t> values) {
    return {.id = id, .label = QString::number(id), .price = 0, .optionValueIds = std::move(values)};
}

// Large with thick, 12 and 22, is the one combination left out, which gives the answers something
// to narrow.
const Pickables smallThinSmallThickLargeThin{pickable(1, {11, 21}), pickable(2, {11, 22}),
                                             pickable(3, {12, 21})};

// "1:11,12 2:21,22": each axis's type id and values.
QString text(const std::vector<VariantAxis> &axes) {
    QStringList shown;
    for (const VariantAxis &axis : axes) {
        QStringList values;
        for (const VariantOptionValue &value : axis.values)
            values.append(QString::number(value.id));
        shown.append(QString::number(axis.type.id) + u':' + values.join(u','));
    }
    return shown.join(u' ');
}

// Answers are held by type id, not by the axis index used in the steps: "1=12 2=21".
QString text(const AxisAnswers &answers) {
    QStringList shown;
    for (const auto &[type, value] : answers)
        shown.append(QString::number(type) + u'=' + QString::number(value));
    return shown.join(u' ');
}
} // namespace

class TestVariantAxes : public QObject {
    Q_OBJECT
private slots:
    void questions_data() {
        QTest::addColumn<Pickables>("pickables");
        QTest::addColumn<Types>("types");
        QTest::addColumn<AxisSteps>("steps");
        QTest::addColumn<QString>("axes");
        // The values each axis offers after the steps, axes apart by " | ".
        QTest::addColumn<QString>("offered");
        QTest::addColumn<QString>("answers");
        QTest::addColumn<std::optional<std::int64_t>>("resolved");
        using Id = std::optional<std::int64_t>;
        const Pickables &three = smallThinSmallThickLargeThin;
        const Types sizeThenCrust{size, crust};

        QTest::newRow("nothing answered") << three << sizeThenCrust << AxisSteps{} << u"1:11,12 2:21,22"_s
                                          << u"11,12 | 21,22"_s << QString() << Id();
        // The only large choice is thin, so 22 is no longer offered. The axis itself still lists
        // it.
        QTest::newRow("large narrows the crust to thin")
            << three << sizeThenCrust << AxisSteps{{0, 12}} << u"1:11,12 2:21,22"_s << u"11,12 | 21"_s
            << u"1=12"_s << Id();
        QTest::newRow("large then thin resolves")
            << three << sizeThenCrust << AxisSteps{{0, 12}, {1, 21}} << u"1:11,12 2:21,22"_s
            << u"11,12 | 21"_s << u"1=12 2=21"_s << Id(3);
        // Narrowing goes from earlier axes to later ones only; thick exists just in small, yet
        // both sizes stay on offer.
        QTest::newRow("a later answer does not narrow an earlier axis")
            << three << sizeThenCrust << AxisSteps{{1, 22}} << u"1:11,12 2:21,22"_s << u"11,12 | 21,22"_s
            << u"2=22"_s << Id();
        // Thick was answered under small. After the change to large that answer is gone and only
        // thin is offered.
        QTest::newRow("answering the size again re-opens the crust")
            << three << sizeThenCrust << AxisSteps{{0, 11}, {1, 22}, {0, 12}} << u"1:11,12 2:21,22"_s
            << u"11,12 | 21"_s << u"1=12"_s << Id();
        // Both choices are thin, so the crust tells nothing apart, and the size alone finds the
        // variant.
        QTest::newRow("a crust all share is not asked")
            << Pickables{pickable(1, {11, 21}), pickable(3, {12, 21})} << sizeThenCrust << AxisSteps{{0, 11}}
            << u"1:11,12"_s << u"11,12"_s << u"1=11"_s << Id(1);
        QTest::newRow("one variant asks nothing and is the answer")
            << Pickables{pickable(1, {11, 21})} << sizeThenCrust << AxisSteps{} << QString() << QString()
            << QString() << Id(1);
        // The crust is passed first and comes first, although its sortOrder is the higher one: the
        // order of the list decides.
        QTest::newRow("axes in the order of the types, values in each type's order")
            << Pickables{pickable(1, {12, 22}), pickable(2, {11, 21}), pickable(3, {13, 21})}
            << Types{crust, size} << AxisSteps{} << u"2:21,22 1:11,13,12"_s << u"21,22 | 11,13,12"_s
            << QString() << Id();
        // Choices 1 and 2 both carry just 11. Every question is answered and two are still left,
        // so neither is picked.
        QTest::newRow("two choices of the same values resolve to none")
            << Pickables{pickable(1, {11}), pickable(2, {11}), pickable(3, {12})} << sizeThenCrust
            << AxisSteps{{0, 11}} << u"1:11,12"_s << u"11,12"_s << u"1=11"_s << Id();
        // The answer is recorded though 13 is not on the axis. No choice carries it, so the crust
        // has nothing to offer.
        QTest::newRow("an answer no choice carries")
            << three << sizeThenCrust << AxisSteps{{0, 13}} << u"1:11,12 2:21,22"_s << u"11,12 | "_s
            << u"1=13"_s << Id();
    }
    void questions() {
        QFETCH(Pickables, pickables);
        QFETCH(Types, types);
        QFETCH(AxisSteps, steps);
        // Kept to show at the end that none of the calls changed the choices passed in.
        const Pickables before = pickables;
        const std::vector<VariantAxis> axes = axesOf(pickables, types);
        AxisAnswers answers;
        for (const auto &[axis, value] : steps)
            answers = answer(answers, axes, std::size_t(axis), value);
        QStringList offered;
        for (std::size_t at = 0; at < axes.size(); ++at) {
            // The choices left by the answers to the axes before this one. A value is offered when
            // at least one of them carries it.
            const Pickables candidates = narrowedBy(pickables, answers, at, axes);
            QStringList values;
            for (const VariantOptionValue &value : axes[at].values)
                if (std::ranges::any_of(candidates, [&](const Pickable &p) {
                        return std::ranges::find(p.optionValueIds, value.id) != p.optionValueIds.end();
                    }))
                    values.append(QString::number(value.id));
            offered.append(values.join(u','));
        }
        const auto resolved = resolve(pickables, answers, axes);
        // QTEST compares with the column of that name in the current row, so these columns need no
        // QFETCH.
        QTEST(text(axes), "axes");
        QTEST(offered.join(u" | "_s), "offered");
        QTEST(text(answers), "answers");
        QTEST(resolved ? std::optional(resolved->id) : std::nullopt, "resolved");
        QCOMPARE(pickables, before);
    }

    void answersFor_data() {
        QTest::addColumn<std::vector<std::int64_t>>("values");
        QTest::addColumn<QString>("answers");
        // The order of the ids does not matter, and 99, which is on no axis, is passed over.
        QTest::newRow("a value on each axis") << std::vector<std::int64_t>{22, 12, 99} << u"1=12 2=22"_s;
        QTest::newRow("only the axes it has a value on") << std::vector<std::int64_t>{11} << u"1=11"_s;
        QTest::newRow("no values") << std::vector<std::int64_t>{} << QString();
        // The axis lists 11 before 12, so 12 wins although it is given first here.
        QTest::newRow("two sizes: the later in the axis wins")
            << std::vector<std::int64_t>{12, 11} << u"1=12"_s;
    }
    void answersFor() {
        QFETCH(std::vector<std::int64_t>, values);
        const auto axes = axesOf(smallThinSmallThickLargeThin, {size, crust});
        // The namespace is written out because the slot of the same name hides the function inside
        // the class.
        QTEST(text(variant_axes::answersFor(values, axes)), "answers");
    }
};

QTEST_MAIN(TestVariantAxes)
#include "tst_variant_axes.moc"
