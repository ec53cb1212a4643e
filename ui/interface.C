// ui/interface.C: the interface window.
