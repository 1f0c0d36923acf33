#include <QTest>
class CommInfoTest : public QObject {
    Q_OBJECT
};
QTEST_MAIN(CommInfoTest)
#include "CommInfoTest.moc"
