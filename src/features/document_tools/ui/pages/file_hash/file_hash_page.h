#pragma once

#include "core/async/cancel_token.h"
#include "core/theme/theme_data.h"
#include "core/utils/format_utils.h"
#include "features/document_tools/domain/models/hash_result.h"

#include <QCoro/QCoroTask>
#include <QtWidgets/QWidget>

#include <memory>
#include <optional>

class FileHashResults;
class FileHashSelector;
class FileHashVerifyBox;
class ProviderContainer;

// MD5, SHA-1, SHA-256, SHA-512 and CRC32 of one picked file, each to copy,
// and a check of a pasted value against all five.
class FileHashPage final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(FileHashPage)

public:
    enum class VerifyOutcome { none, matched, notMatched };

    explicit FileHashPage(ProviderContainer &container, QWidget *parent = nullptr);
    // Cancels the token: a calculation still running stops and its result is dropped.
    ~FileHashPage() override;

    std::optional<QString> selectedPath() const { return m_selectedPath; }
    const std::optional<HashResult> &result() const { return m_result; }
    bool isCalculating() const { return m_calculating; }
    std::optional<QString> verifyMessage() const { return m_verifyMessage; }
    VerifyOutcome verifyOutcome() const { return m_verifyOutcome; }

    // The info card's size: two decimals from KB up ("1.50 KB", "1.00 GB").
    static constexpr ByteSizeStyle fileSizeStyle{.decimals = 2};

    QCoro::Task<> selectFile();
    // A picked or dropped file: forgets the last result and hashes it.
    QCoro::Task<> useFile(QString path);
    QCoro::Task<> calculateHash();
    void clearFile();
    void copyValue(const QString &label, const QString &value);

private:
    // The file part, its buttons and the drops it takes.
    QWidget *buildSelector(QWidget *parent);
    // The five values and the verify box, shown once values exist.
    QWidget *buildResultBlocks(QWidget *parent);
    void verifyHash();
    void refresh();

    ProviderContainer &m_container;
    ThemeData m_theme;
    std::optional<QString> m_selectedPath;
    std::optional<QString> m_selectedName;
    std::optional<HashResult> m_result;
    bool m_calculating = false;
    std::optional<QString> m_verifyMessage;
    VerifyOutcome m_verifyOutcome = VerifyOutcome::none;
    CancelToken m_cancel;

    FileHashSelector *m_selector = nullptr;
    FileHashResults *m_results = nullptr;
    FileHashVerifyBox *m_verify = nullptr;
    QWidget *m_resultBlocks = nullptr;
};
