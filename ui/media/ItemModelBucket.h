#pragma once
// The photo or video album list of a device. Filled by appending, like
// ItemModelMusic. GUI thread only.
#include "core/Photo.h"
#include "gui/AbsTreeItemModel.h"

class ItemModelBucket : public AbsTreeItemModel {
    Q_OBJECT
public:
    struct _BucketItemNode : _ItemNode {
        explicit _BucketItemNode(const _PhotoBucket& bucket) : _ItemNode(0, bucket.name, nullptr), bucket(bucket) {}
        _PhotoBucket bucket;
    };

    explicit ItemModelBucket(QObject* parent = nullptr);

    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

    // Appends node as the last row (the model owns it) without a signal.
    void appendNode(_BucketItemNode* node);
};
