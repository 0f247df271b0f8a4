// Laid out by hand against the format: the format check must refuse it.
export const pair = [ 1,2 ]
