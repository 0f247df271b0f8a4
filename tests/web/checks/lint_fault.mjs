// A name that is defined nowhere: the lint check must refuse it.
export const total = (items) => items.length + missingCount;
