#include "filelistbox.h"

#include "platform/listing.h"
#include "platform/nativename.h"

#include <QAbstractListModel>

#include <utility>
#include <vector>

namespace tarvolin {

// The names as the folder stores them; each is decoded only when the view asks to show it, so
// that a large folder fills at the cost of reading it.
class FileNameModel : public QAbstractListModel
{
public:
    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex &parent = {}) const override
    {
        return parent.isValid() ? 0 : int(m_names.size());
    }

    QVariant data(const QModelIndex &index, int role) const override
    {
        if (!checkIndex(index, CheckIndexOption::IndexIsValid)) {
            return {};
        }
        switch (role) {
        case Qt::DisplayRole:
            return displayName(m_names[size_t(index.row())]);
        case Qt::ToolTipRole:
            return toolTip(size_t(index.row()));
        default:
            return {};
        }
    }

    // What hovering over an entry shows: its full name, which the list may have to shorten.
    QString toolTip(size_t row) const { return displayName(m_names[row]); }

    void setNames(std::vector<QByteArray> names)
    {
        beginResetModel();
        m_names = std::move(names);
        endResetModel();
    }

    const std::vector<QByteArray> &names() const { return m_names; }

private:
    std::vector<QByteArray> m_names;
};

FileListBox::FileListBox(QWidget *parent)
    : QListView(parent)
    , m_model(new FileNameModel(this))
{
    setModel(m_model);
    setUniformItemSizes(true);
    setEditTriggers(NoEditTriggers);
    // Names that differ only towards their end stay apart where they must be shortened.
    setTextElideMode(Qt::ElideMiddle);
}

FileListBox::~FileListBox() = default;

Status FileListBox::setFolder(const QByteArray &folder)
{
    if (m_listed && withTrailingSeparator(folder) == withTrailingSeparator(m_folder)) {
        return {};
    }
    const Status listed = list(folder);
    if (!listed) {
        m_folder = folder;
        clear();
    }
    return listed;
}

Status FileListBox::refresh()
{
    return list(m_folder);
}

Status FileListBox::list(const QByteArray &folder)
{
    Result<std::vector<QByteArray>> names = listFiles(folder);
    if (!names.ok()) {
        return names.failure();
    }
    m_folder = folder;
    m_model->setNames(std::move(names).value());
    m_listed = true;
    return {};
}

void FileListBox::clear()
{
    m_model->setNames({});
    m_listed = false;
}

qsizetype FileListBox::count() const
{
    return qsizetype(m_model->names().size());
}

QByteArray FileListBox::name(qsizetype k) const
{
    return m_model->names().at(size_t(k));
}

} // namespace tarvolin
