#include <QTest>
class DocFilesTest : public QObject {
    Q_OBJECT
};
QTEST_MAIN(DocFilesTest)
#include "DocFilesTest.moc"
